#pragma once

#include <optional>
#include <span>

namespace ht2207k::cli {

// The offset arithmetic of calibrate, in hundredths (of °C or of %RH).

// The mean of the samples, rounded to hundredths.
int averageHundredths(std::span<const double> samples);

// current + (reference - average); nothing when it falls outside -10.00..10.00.
std::optional<int> calibratedOffset(int currentOffset, int reference, int average);

// Whether the readings moved by the change of offset, within 0.05.
bool movedAsExpected(int averageBefore, int averageAfter, int oldOffset, int newOffset);

} // namespace ht2207k::cli
