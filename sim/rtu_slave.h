#pragma once

#include "modbus/crc16.h"
#include "modbus/frame.h"
#include "sim/sensor_model.h"

#include <cstdint>
#include <span>
#include <vector>

namespace ht2207k::sim {

// Why a request got the answer it got; a reply is sent only for Answered.
enum class Outcome {
    Answered,     // a normal reply, an echo or an exception reply
    TooShort,     // fewer bytes than address, function and CRC
    BadCrc,       // line noise or a broken request: a slave stays silent
    OtherStation, // addressed to someone else
    OtherBaud,    // the line runs at another baud rate: the bytes are noise to the sensor
};

struct SlaveReply {
    Outcome outcome = Outcome::TooShort;
    std::vector<std::uint8_t> bytes; // the whole reply with its CRC, empty unless Answered
};

// Answers one complete RTU request as the HT2207K does, and applies a write to `sensor`
// (the reply still carries the old address and goes out at the old baud rate; the caller
// switches the line afterwards). Never reads outside `request`.
SlaveReply serveRequest(SensorState& sensor, const Measurement& now,
                        std::span<const std::uint8_t> request);

const char* describe(Outcome outcome);

} // namespace ht2207k::sim
