#pragma once

#include "line/sensor_line.h"
#include "modbus/frame.h"
#include "modbus/sensor_registers.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ht2207k::line {

// The sensor's requests, each tried again after a timeout or a bad reply.

struct Outcome {
    ReplyError error = ReplyError::Timeout;
    std::uint8_t exceptionCode = 0;
    int tries = 0;
    std::vector<std::uint8_t> reply;
    bool sent = false;    // the request went out at least once
    bool stopped = false; // a stop signal ended it

    bool ok() const { return error == ReplyError::None; }
};

modbus::Frame readFrame(int address); // registers 0..4: one reading
modbus::Frame probeFrame();           // the station-250 address read
modbus::Frame writeFrame(int address, std::uint16_t reg, std::uint16_t value);

// Sends the frame and, after a timeout or a bad reply, up to `retries` more times; a stop
// signal ends it at once.
Outcome ask(SensorLine& line, const modbus::Frame& request, int retries, bool anyAddress = false);

// The reading in a valid reply to readFrame.
modbus::SensorReading readingIn(const std::vector<std::uint8_t>& reply);

} // namespace ht2207k::line
