#pragma once

#include <string>
#include <string_view>

namespace ht2207k::cli {

// What goes into a CSV file, opened for appending, before its first new row: the header
// unless the file already starts with it, and a newline first when the file ends in the
// middle of a line (so a new row never joins a broken one).
std::string csvAppendPrefix(std::string_view firstLine, bool empty, bool endsWithNewline);

// The same, from the file at `path` as it is now; a missing file is empty.
std::string csvAppendPrefix(const std::string& path);

} // namespace ht2207k::cli
