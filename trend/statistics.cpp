#include "trend/statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ht2207k::trend {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kDayMs = 86'400'000.0;
constexpr Millis kFinalHourMs = 3'600'000;

std::optional<double> settling(std::span<const Millis> time, std::span<const double> values,
                               double band) {
    const Millis finalHour = time.back() - kFinalHourMs;
    const auto first = std::lower_bound(time.begin(), time.end(), finalHour) - time.begin();
    double sum = 0;
    for (std::size_t i = static_cast<std::size_t>(first); i < values.size(); ++i)
        sum += values[i];
    const double target = sum / static_cast<double>(values.size() - first);
    std::size_t i = values.size();
    while (i > 0 && std::abs(values[i - 1] - target) <= band)
        --i;
    if (i == values.size())
        return std::nullopt;
    return static_cast<double>(time[i] - time.front()) / 1000.0;
}

} // namespace

double slopePer24h(std::span<const Millis> time, std::span<const double> values) {
    const std::size_t n = std::min(time.size(), values.size());
    if (n < 2)
        return kNaN;
    // About the mean time and value, so that 1.8e12 ms since 1970 loses no precision.
    double meanTime = 0, meanValue = 0;
    const Millis origin = time.front();
    for (std::size_t i = 0; i < n; ++i) {
        meanTime += static_cast<double>(time[i] - origin);
        meanValue += values[i];
    }
    meanTime /= static_cast<double>(n);
    meanValue /= static_cast<double>(n);
    double sxy = 0, sxx = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(time[i] - origin) - meanTime;
        sxy += x * (values[i] - meanValue);
        sxx += x * x;
    }
    return sxx > 0 ? sxy / sxx * kDayMs : kNaN;
}

QuantityStats quantityStats(std::span<const Millis> time, std::span<const double> values,
                            double settleBand) {
    QuantityStats stats;
    stats.count = values.size();
    if (values.empty()) {
        stats.mean = stats.min = stats.max = stats.std = stats.driftPer24h = kNaN;
        return stats;
    }
    double sum = 0;
    stats.min = stats.max = values.front();
    for (const double v : values) {
        sum += v;
        stats.min = std::min(stats.min, v);
        stats.max = std::max(stats.max, v);
    }
    stats.mean = sum / static_cast<double>(values.size());
    double squares = 0;
    for (const double v : values)
        squares += (v - stats.mean) * (v - stats.mean);
    stats.std =
        values.size() > 1 ? std::sqrt(squares / static_cast<double>(values.size() - 1)) : kNaN;
    stats.driftPer24h = slopePer24h(time, values);
    stats.settlingSeconds = settling(time, values, settleBand);
    return stats;
}

SeriesStats seriesStats(const Series& series, IndexRange range) {
    const std::span<const Millis> time(series.time.data() + range.begin, range.size());
    return {
        quantityStats(time, {series.temperature.data() + range.begin, range.size()}, kSettleBandC),
        quantityStats(time, {series.humidity.data() + range.begin, range.size()}, kSettleBandRH)};
}

} // namespace ht2207k::trend
