#pragma once

#include "trend/series.h"

#include <string_view>
#include <vector>

namespace ht2207k::trend {

// A setting of the sensor that changed between two rows: an offset written, a new baud rate.
struct SensorEvent {
    enum class What { TemperatureOffset, HumidityOffset, Baud };
    Millis time = 0; // of the first row with the new value
    What what = What::Baud;
    double before = 0;
    double after = 0;
};

std::vector<SensorEvent> sensorEvents(const Series& series);
// The events of the rows from `from` on (each compared with the row before), appended to
// `events`: for a series that grew since it was last looked at.
void appendSensorEvents(const Series& series, std::size_t from, std::vector<SensorEvent>& events);

// The column name of what changed, as the logs write it: "temperature_offset_c", ...
std::string_view eventColumn(SensorEvent::What what);

} // namespace ht2207k::trend
