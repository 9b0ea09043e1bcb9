/*
 * Finds where a sensor's settings change by comparing each row of a series with the row before.
 * sensorEvents goes over a whole series; appendSensorEvents does the comparing and can start at a
 * later row. One row can give up to three events with the same time, in the order temperature
 * offset, humidity offset, baud.
 */
#include "trend/events.h"

#include "schema/log_schema.h"

#include <algorithm>
#include <cmath>

namespace ht2207k::trend {

namespace {

// Offsets have two decimals; a change below half a hundredth is the text's rounding.
bool changed(double before, double after) {
    // A row without an offset hides a change across it: 0.10, NaN, 0.30 gives no event, as neither
    // pair has two numbers.
    if (std::isnan(before) || std::isnan(after))
        return false;
    return std::abs(after - before) >= 0.005;
}

} // namespace

std::vector<SensorEvent> sensorEvents(const Series& series) {
    std::vector<SensorEvent> events;
    appendSensorEvents(series, 1, events);
    return events;
}

void appendSensorEvents(const Series& series, std::size_t from, std::vector<SensorEvent>& events) {
    // Row 0 has nothing before it to compare with. Passing the row count of the previous call as
    // `from` neither repeats nor skips a pair.
    for (std::size_t i = std::max<std::size_t>(from, 1); i < series.size(); ++i) {
        const Millis t = series.time[i];
        if (changed(series.temperatureOffset[i - 1], series.temperatureOffset[i]))
            events.push_back({t, SensorEvent::What::TemperatureOffset,
                              series.temperatureOffset[i - 1], series.temperatureOffset[i]});
        if (changed(series.humidityOffset[i - 1], series.humidityOffset[i]))
            events.push_back({t, SensorEvent::What::HumidityOffset, series.humidityOffset[i - 1],
                              series.humidityOffset[i]});
        // 0 stands for a log without the column.
        if (series.baud[i - 1] != series.baud[i] && series.baud[i - 1] > 0 && series.baud[i] > 0)
            events.push_back({t, SensorEvent::What::Baud, static_cast<double>(series.baud[i - 1]),
                              static_cast<double>(series.baud[i])});
    }
}

std::string_view eventColumn(SensorEvent::What what) {
    switch (what) {
    case SensorEvent::What::TemperatureOffset:
        return schema::kTemperatureOffset;
    case SensorEvent::What::HumidityOffset:
        return schema::kHumidityOffset;
    case SensorEvent::What::Baud:
        break;
    }
    return schema::kBaud;
}

} // namespace ht2207k::trend
