#pragma once

#include <chrono>
#include <string>

namespace ht2207k::modbus {

// The time stamps of the traffic log and of ht2207k-cli's readings: ISO 8601 local time with
// milliseconds and the offset from UTC, 2026-12-31T10:15:02.125+01:00.

// A local date and time, already broken down, with its offset east of UTC.
struct LocalDateTime {
    int year = 1970;
    int month = 1; // 1..12
    int day = 1;   // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    long offsetSeconds = 0;
};

std::string isoTimeText(const LocalDateTime& time);

// The time in this machine's time zone.
std::string isoLocalTime(std::chrono::system_clock::time_point time);

} // namespace ht2207k::modbus
