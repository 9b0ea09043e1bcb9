#pragma once

#include "trend/series.h"

#include <cstddef>

namespace ht2207k::trend {

// The farthest a reference row may be from a reading and still be its reference.
inline constexpr Millis kJoinWindowMs = 30'000;

// A quantity's error against the reference: the reading minus the reference.
struct ErrorStats {
    double meanError = 0;
    double maxAbsError = 0;
    double errorDriftPer24h = 0; // NaN below two joined readings
};

struct ReferenceStats {
    std::size_t joined = 0; // readings with a reference row within the window
    std::size_t gaps = 0;   // readings without one: counted, never interpolated
    // How much of the series' time the reference covers, 0 to 1: each interval between two
    // readings counts by the share of its ends that are joined (one reading: 0 or 1). NaN
    // without readings.
    double coverage = 0;
    bool referenceFound = true;
    ErrorStats temperature;
    ErrorStats humidity;
};

// Joins each reading in `range` to the nearest reference row in time.
ReferenceStats joinReference(const Series& series, IndexRange range, const Series& reference);

} // namespace ht2207k::trend
