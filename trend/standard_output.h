#pragma once

#include <string_view>

namespace ht2207k::trend {

// Standard output as a script reads it: a report or the help that went nowhere (a full disk,
// a reader gone, a closed descriptor) is remembered, so that the program does not exit 0.

// Call first, before any file is opened: a closed descriptor 1 is then seen as closed, not
// as the next file opened.
void checkStandardOutput();
void writeOut(std::string_view text);
// Flushes; the errno of the first failed write, or 0.
int outputError();

} // namespace ht2207k::trend
