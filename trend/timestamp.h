#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ht2207k::trend {

// Milliseconds since 1970-01-01T00:00:00Z.
using Millis = std::int64_t;

// An ISO 8601 time as the logs write it, 2026-12-31T10:15:02.125+01:00: seconds, optional
// fraction, and Z or an offset from UTC (a time without one is taken as UTC). Nothing when
// the text is not such a time.
std::optional<Millis> parseIsoTime(std::string_view text);

// The time in UTC with milliseconds: 2026-12-31T09:15:02.125Z.
std::string isoUtcTime(Millis time);

} // namespace ht2207k::trend
