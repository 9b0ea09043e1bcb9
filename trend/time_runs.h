#pragma once

#include "trend/timestamp.h"

#include <cstddef>
#include <span>
#include <vector>

namespace ht2207k::trend {

// A log's times are only as good as the clock that wrote them: a board before NTP writes
// 1970, a dead RTC battery any year. Rows whose time cannot be the log's own are left out.

// No log of these tools is older: 2000-01-01T00:00:00Z.
inline constexpr Millis kEarliestPlausible = 946'684'800'000;
// A row may lie this far past its file's modification time (a clock a little ahead, a zone
// written wrong), no farther.
inline constexpr Millis kFutureAllowance = 86'400'000;

// Consecutive rows (in the file's order) this many median intervals apart or less are one run.
inline constexpr Millis kRunGapIntervals = 10;
// A run this short, among ten times as many rows, is a stray when its time lies more than the
// run gap from the runs on either side: a row or two of a wrong clock. Longer runs are logs
// of their own (two runs appended, days apart), and stay.
inline constexpr std::size_t kStrayRunRows = 3;

struct RunScreen {
    std::vector<std::size_t> strays; // indices into the times given, ascending
    Millis runGap = 0;               // kRunGapIntervals median intervals; 0: too few to tell
};

// The stray rows among times in the order the file gave them.
RunScreen screenRuns(std::span<const Millis> time);

} // namespace ht2207k::trend
