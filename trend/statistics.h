#pragma once

#include "trend/series.h"

#include <cstddef>
#include <optional>
#include <span>

namespace ht2207k::trend {

// How far a reading may stray from the last hour's mean and still count as settled, the edge
// included, in the readings' hundredths.
inline constexpr double kSettleBandC = 0.1;
inline constexpr double kSettleBandRH = 0.5;

// A drift per 24 h is worked out only from readings that span this long: over minutes, the
// noise and the readings' last digit are most of the slope, and scaled to a day they read
// as hundreds of degrees.
inline constexpr Millis kMinDriftSpan = 3'600'000;

// Why there is no drift.
enum class DriftGap {
    None,
    TooFewReadings, // fewer than two at distinct times
    ShortSpan,      // under kMinDriftSpan
};

// The least-squares slope of values against time, per 24 h, and its standard error; NaN
// where there is none (the standard error also below three readings).
struct Drift {
    double perDay = 0;
    double standardError = 0;
    DriftGap gap = DriftGap::None;
    double spanSeconds = 0; // from the first reading to the last
};
Drift driftOf(std::span<const Millis> time, std::span<const double> values);

// One quantity of one series over a time range. NaN where the range has too few readings
// (no reading: all of them; one reading: std and drift).
struct QuantityStats {
    std::size_t count = 0;
    double mean = 0;
    double min = 0;
    double max = 0;
    double std = 0;           // the sample standard deviation (n - 1)
    double driftPer24h = 0;   // the least-squares slope, in the quantity's unit per 24 h
    double driftSePer24h = 0; // its standard error
    DriftGap driftGap = DriftGap::None;
    double spanSeconds = 0;
    // Seconds from the first reading to the first one after which every reading stays
    // within the band around the mean of the range's final hour; nothing when the last
    // reading is outside it (not settled).
    std::optional<double> settlingSeconds;
};

QuantityStats quantityStats(std::span<const Millis> time, std::span<const double> values,
                            double settleBand);

// Sums about the means of the time and of the values, for the spread and the slope.
struct Moments {
    std::size_t count = 0;
    double mean = 0, min = 0, max = 0;
    double sxx = 0, sxy = 0, syy = 0; // in ms², ms × unit, unit²
};
Moments moments(std::span<const Millis> time, std::span<const double> values);

// driftOf's slope alone.
double slopePer24h(std::span<const Millis> time, std::span<const double> values);

struct SeriesStats {
    QuantityStats temperature;
    QuantityStats humidity;
};

SeriesStats seriesStats(const Series& series, IndexRange range);

} // namespace ht2207k::trend
