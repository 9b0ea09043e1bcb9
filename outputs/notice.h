#pragma once

#include <string>

namespace ht2207k::outputs {

// What an output has to say while the readings flow (a broker gone, a textfile that cannot be
// written again): a line for standard error. The program chooses how it is shown.
using NoticeSink = void (*)(const std::string& text);
void setNoticeSink(NoticeSink sink);

// Hands the text to the sink; without one, it goes to standard error as it stands.
void notice(const std::string& text);

} // namespace ht2207k::outputs
