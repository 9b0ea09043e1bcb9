#pragma once

#include "line/bus_framer.h"
#include "modbus/sensor_registers.h"
#include "outputs/format.h"
#include "serial/row_file.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace ht2207k::outputs {

// A frame heard on the bus as ht2207k-cli monitor prints it: a line of text, a CSV row or a
// JSON object (JSON Lines), its reading in the readings' own names and numbers.

struct HeardFrame {
    std::chrono::system_clock::time_point time; // the wall clock when its first byte came
    line::BusFrame frame;
    // A reply or exception: the request it answers, when that was heard.
    std::optional<line::BusFrame> request;
};

// A reply to a read of registers 0..4 of a sensor: the reading it carries.
std::optional<modbus::SensorReading> decodedReading(const HeardFrame& heard);

// "request", "reply", "exception", "garbage".
std::string_view frameKindName(line::BusFrameKind kind);

// The line for one frame, without its newline; Influx is not a frame's format (text instead).
std::string formatFrame(const HeardFrame& heard, Format format);

// The CSV header line, without its newline.
const std::string& monitorCsvHeader();

// Whether a file that is not empty is one of frames in this format, for -o to append to.
bool isMonitorFile(const serial::FileEnds& ends, Format format);

} // namespace ht2207k::outputs
