/*
 * Fills the columns of a series and finds the rows of a time span by binary search, which needs
 * ascending times.
 */
#include "trend/series.h"

#include <algorithm>

namespace ht2207k::trend {

// Every column grows by one, so an index means the same row in all.
void Series::append(Millis t, double temperatureC, double humidityRH, double temperatureOffsetC,
                    double humidityOffsetRH, int baudRate) {
    time.push_back(t);
    temperature.push_back(temperatureC);
    humidity.push_back(humidityRH);
    temperatureOffset.push_back(temperatureOffsetC);
    humidityOffset.push_back(humidityOffsetRH);
    baud.push_back(baudRate);
}

IndexRange rangeOf(const Series& series, Millis first, Millis last) {
    const auto begin = std::lower_bound(series.time.begin(), series.time.end(), first);
    // Keeps rows equal to last: times 10, 20, 20, 30 asked for 20 to 20 give [1, 3).
    const auto end = std::upper_bound(begin, series.time.end(), last);
    return {static_cast<std::size_t>(begin - series.time.begin()),
            static_cast<std::size_t>(end - series.time.begin())};
}

} // namespace ht2207k::trend
