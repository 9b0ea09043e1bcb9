#pragma once

#include "modbus/local_time.h"
#include "modbus/sensor_registers.h"
#include "outputs/format.h"

#include <chrono>
#include <string>

namespace ht2207k::outputs {

// One reading as ht2207k-cli prints it: a line of text, a CSV row, a JSON object (JSON
// Lines) or an InfluxDB line-protocol point. Numbers carry two decimals and a point whatever
// the locale (modbus::hundredthsText).

struct StampedReading {
    std::chrono::system_clock::time_point time;
    int address = 1;
    modbus::SensorReading reading;
    std::string port; // the line's label (lineLabel), for the influx tags
};

// The line for one reading, without its newline.
std::string formatReading(const StampedReading& r, Format format);

// The CSV header line, without its newline.
const std::string& csvHeader();

// An InfluxDB line-protocol tag key or value: commas, equals signs and spaces escaped; control
// characters (a newline would end the point) and what is not UTF-8 as U+FFFD. A backslash
// stays as it is, as InfluxDB 1.x keeps it, save a run of them before an escaped character or
// the end, which is doubled so it escapes nothing.
std::string influxTag(std::string_view text);
// Whether influxTag puts U+FFFD for some of the text.
bool influxTagReplaces(std::string_view text);

} // namespace ht2207k::outputs
