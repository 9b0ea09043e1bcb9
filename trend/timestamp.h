#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ht2207k::trend {

// Milliseconds since 1970-01-01T00:00:00Z.
using Millis = std::int64_t;

// How a time was written, so that a row left out can be named by the time it gave, in a few
// bytes a row rather than its text.
struct TimeForm {
    std::int16_t offsetMinutes = 0;
    char separator = 'T';  // or ' '
    char fractionMark = 0; // '.', ',' or none
    std::uint8_t fractionDigits = 0;
    char zone = 'Z'; // 'Z', '+' for an offset (of either sign), or none
};

// An ISO 8601 time as the logs write it, 2026-12-31T10:15:02.125+01:00: seconds, optional
// fraction, and Z or an offset from UTC (a time without one is taken as UTC). Nothing when
// the text is not such a time. `form`, when given, gets how it was written.
std::optional<Millis> parseIsoTime(std::string_view text, TimeForm* form = nullptr);

// The time as it was written (the fraction to the millisecond, then zeros).
std::string writtenTime(Millis time, const TimeForm& form);

// The time in UTC with milliseconds: 2026-12-31T09:15:02.125Z.
std::string isoUtcTime(Millis time);

} // namespace ht2207k::trend
