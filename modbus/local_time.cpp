/*
 * Splits a time point into whole seconds and milliseconds, has the system break the seconds down
 * in local time, then prints the fields. localFields knows nothing of milliseconds and leaves them
 * 0 for isoLocalTime to fill in before isoTimeText runs.
 */
#include "modbus/local_time.h"

#include <cstdio>
#include <ctime>

namespace ht2207k::modbus {

namespace {

// The local time's fields and its offset from UTC in seconds.
LocalDateTime localFields(std::time_t t) {
    std::tm fields{};
    long offset = 0;
#ifdef _WIN32
    localtime_s(&fields, &t);
    std::tm utc{};
    gmtime_s(&utc, &t);
    // mktime() reads both as local time, so their difference is the offset; without the same
    // daylight flag it could be an hour out.
    utc.tm_isdst = fields.tm_isdst;
    // A copy, since mktime() may rewrite the fields it is given.
    std::tm local = fields;
    offset = static_cast<long>(std::difftime(std::mktime(&local), std::mktime(&utc)));
#else
    localtime_r(&t, &fields);
    offset = fields.tm_gmtoff;
#endif
    return {fields.tm_year + 1900,
            fields.tm_mon + 1,
            fields.tm_mday,
            fields.tm_hour,
            fields.tm_min,
            fields.tm_sec,
            0,
            offset};
}

} // namespace

std::string isoTimeText(const LocalDateTime& time) {
    // The sign is printed apart from the digits: -5400 becomes 5400, then "-01:30".
    const long offset = time.offsetSeconds < 0 ? -time.offsetSeconds : time.offsetSeconds;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld", time.year,
                  time.month, time.day, time.hour, time.minute, time.second, time.millisecond,
                  time.offsetSeconds < 0 ? '-' : '+', offset / 3600, offset % 3600 / 60);
    return text;
}

std::string isoLocalTime(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const long long sinceEpoch = time_point_cast<milliseconds>(time).time_since_epoch().count();
    long long seconds = sinceEpoch / 1000;
    long long millis = sinceEpoch % 1000;
    // Division truncates toward zero, so before 1970 the remainder is negative: -1 ms gives 0 s
    // and -1, corrected to -1 s and 999 ms.
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    LocalDateTime local = localFields(static_cast<std::time_t>(seconds));
    local.millisecond = static_cast<int>(millis);
    return isoTimeText(local);
}

} // namespace ht2207k::modbus
