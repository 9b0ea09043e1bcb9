#pragma once

#include "trend/timestamp.h"

#include <string>
#include <string_view>

namespace ht2207k::trend {

// A log's text from `from` on: its first line (the header), and each later line whose first
// field (the time, in every log the trend reads) is not before it. A line whose first field
// is no time is kept, for the parser to count as skipped.
std::string linesSince(std::string_view log, Millis from);

} // namespace ht2207k::trend
