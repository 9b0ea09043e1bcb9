#pragma once

#include "modbus/sensor_registers.h"
#include "outputs/format.h"
#include "serial/row_file.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ht2207k::outputs {

// A frame heard on the bus as ht2207k-cli monitor prints it: a line of text, a CSV row or a
// JSON object (JSON Lines), its reading in the readings' own names and numbers.

struct HeardFrame {
    enum Kind { Request, Reply, Exception, Garbage };
    std::chrono::system_clock::time_point time; // the wall clock when its first byte came
    Kind kind = Garbage;
    std::vector<std::uint8_t> bytes; // as they came, CRC included
    std::uint8_t address = 0;
    std::uint8_t function = 0; // with the exception bit for an exception
    // The registers named: a request's own, a reply's request's when that was heard.
    std::optional<int> start, count;
    std::vector<std::uint16_t> values; // a reply's words, a write's value
    std::uint8_t exceptionCode = 0;
    bool crcOk = false;
    std::optional<modbus::SensorReading> decoded; // a reply to a read of registers 0..4
    std::optional<std::chrono::steady_clock::duration> gap, responseTime;
};

// "request", "reply", "exception", "garbage".
std::string_view frameKindName(HeardFrame::Kind kind);

// The line for one frame, without its newline; Influx is not a frame's format (text instead).
std::string formatFrame(const HeardFrame& heard, Format format);

// The CSV header line, without its newline.
const std::string& monitorCsvHeader();

// Whether a file that is not empty is one of frames in this format, for -o to append to.
bool isMonitorFile(const serial::FileEnds& ends, Format format);

} // namespace ht2207k::outputs
