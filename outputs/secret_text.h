#pragma once

#include <string>
#include <string_view>

namespace ht2207k::outputs {

// A password never reaches a message, the journal or a terminal: in a URL it is shown as ***.

// "mqtt://me:***@broker" for "mqtt://me:secret@broker"; a URL without a password as it is.
std::string urlWithoutPassword(std::string_view url);

// Every URL in `text` (up to a blank or a quote) as urlWithoutPassword gives it.
std::string withoutSecrets(std::string_view text);

} // namespace ht2207k::outputs
