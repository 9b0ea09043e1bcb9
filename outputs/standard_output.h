#pragma once

#include <string_view>

namespace ht2207k::outputs {

// Standard output carries the readings, the port list and the help. Text that does not reach
// it in full (a full disk, a closed terminal) is lost output: the first loss is reported on
// standard error with its cause, and the program then exits 1 whatever the command did.

// Writes the text and flushes it; false when it did not all reach standard output.
bool writeOut(std::string_view text);

// Whether output has been lost so far, what the C library still holds for standard output
// included (it is flushed first).
bool outputLost();

} // namespace ht2207k::outputs
