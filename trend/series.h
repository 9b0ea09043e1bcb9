#pragma once

#include "trend/timestamp.h"

#include <cstddef>
#include <vector>

namespace ht2207k::trend {

// The readings of one sensor address in one file, in the order they were logged. Columns
// rather than rows, so the chart and the statistics read one quantity without the others.
struct Series {
    int address = 1;
    std::vector<Millis> time;
    std::vector<double> temperature;
    std::vector<double> humidity;
    std::vector<double> temperatureOffset; // NaN where the log has no offset column
    std::vector<double> humidityOffset;
    std::vector<int> baud; // 0 where the log has no baud column

    // Appends a row.
    void append(Millis t, double temperatureC, double humidityRH, double temperatureOffsetC,
                double humidityOffsetRH, int baudRate);

    std::size_t size() const { return time.size(); }
};

// The rows with first <= time <= last, as indices [begin, end).
struct IndexRange {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t size() const { return end - begin; }
};
IndexRange rangeOf(const Series& series, Millis first, Millis last);
inline IndexRange wholeOf(const Series& series) {
    return {0, series.size()};
}

} // namespace ht2207k::trend
