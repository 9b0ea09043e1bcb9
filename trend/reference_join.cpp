/*
 * Measures how far a series' readings lie from a reference series. joinReference looks up the
 * nearest reference row for each reading and splits the readings into joined ones and gaps. The
 * differences of the joined ones go with their times to errorStats, while one flag per reading
 * goes to coverageOf, which weighs the flags by time.
 */
#include "trend/reference_join.h"

#include "trend/statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace ht2207k::trend {

namespace {

// With no errors all three figures are NaN, so a series that joined nothing cannot pass for one
// with zero error.
ErrorStats errorStats(const std::vector<Millis>& time, const std::vector<double>& errors) {
    ErrorStats stats;
    if (errors.empty()) {
        stats.meanError = stats.maxAbsError = stats.errorDriftPer24h =
            std::numeric_limits<double>::quiet_NaN();
        return stats;
    }
    double sum = 0;
    for (const double e : errors) {
        sum += e;
        stats.maxAbsError = std::max(stats.maxAbsError, std::abs(e));
    }
    stats.meanError = sum / static_cast<double>(errors.size());
    stats.errorDriftPer24h = slopePer24h(time, errors);
    return stats;
}

} // namespace

namespace {

double coverageOf(const Series& series, IndexRange range, const std::vector<bool>& joined) {
    if (range.size() == 0)
        return std::numeric_limits<double>::quiet_NaN();
    const Millis span = series.time[range.end - 1] - series.time[range.begin];
    // One reading, or several at one instant, span no time to divide by, so the share of joined
    // readings is taken: one of two gives 0.5.
    if (span <= 0)
        return std::count(joined.begin(), joined.end(), true) / static_cast<double>(joined.size());
    double covered = 0;
    // Readings at 0, 60 and 120 s with only the last unjoined cover 60 × 1 + 60 × 0.5 = 90 of 120
    // s, which is 0.75.
    for (std::size_t k = 1; k < joined.size(); ++k)
        covered +=
            static_cast<double>(series.time[range.begin + k] - series.time[range.begin + k - 1]) *
            (joined[k - 1] + joined[k]) / 2.0;
    return covered / static_cast<double>(span);
}

} // namespace

ReferenceStats joinReference(const Series& series, IndexRange range, const Series& reference) {
    ReferenceStats stats;
    std::vector<bool> joined;
    joined.reserve(range.size());
    std::vector<Millis> time;
    std::vector<double> temperatureErrors, humidityErrors;
    const std::vector<Millis>& ref = reference.time;
    for (std::size_t i = range.begin; i < range.end; ++i) {
        const Millis t = series.time[i];
        // The binary search needs the reference's times in ascending order. The nearest row is
        // then either the first one not before t or the one just ahead of it.
        const auto after = std::lower_bound(ref.begin(), ref.end(), t);
        auto nearest = ref.end();
        Millis distance = std::numeric_limits<Millis>::max();
        if (after != ref.end()) {
            nearest = after;
            distance = *after - t;
        }
        // On a tie the earlier row wins: for t = 100 000 with rows at 80 000 and 120 000, the one
        // at 80 000 is taken.
        if (after != ref.begin() && t - *(after - 1) <= distance) {
            nearest = after - 1;
            distance = t - *nearest;
        }
        // The window includes its end: 30 000 ms away joins, 30 001 is a gap. Gaps get a flag too,
        // because coverageOf matches flags to readings by position.
        joined.push_back(nearest != ref.end() && distance <= kJoinWindowMs);
        if (!joined.back()) {
            ++stats.gaps;
            continue;
        }
        const std::size_t j = static_cast<std::size_t>(nearest - ref.begin());
        time.push_back(t);
        temperatureErrors.push_back(series.temperature[i] - reference.temperature[j]);
        humidityErrors.push_back(series.humidity[i] - reference.humidity[j]);
    }
    stats.joined = time.size();
    stats.coverage = coverageOf(series, range, joined);
    stats.temperature = errorStats(time, temperatureErrors);
    stats.humidity = errorStats(time, humidityErrors);
    return stats;
}

} // namespace ht2207k::trend
