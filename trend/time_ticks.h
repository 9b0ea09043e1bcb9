#pragma once

#include "trend/timestamp.h"

#include <QString>

#include <vector>

namespace ht2207k::trend {

// A tick of the time axis, on a round local time: its time of day (or its date, when the
// ticks are days apart), and the date as well at the first tick and at the first of each
// new day.
struct TimeTick {
    Millis time = 0;
    QString text;
    QString date; // empty but where the date is given
};

// The ticks within [first, last], at most `most` of them, on the finest round step that
// allows: seconds, minutes, hours or days, counted from local midnight.
std::vector<TimeTick> timeTicks(Millis first, Millis last, int most);

} // namespace ht2207k::trend
