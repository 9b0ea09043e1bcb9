#pragma once

#include "modbus/sensor_registers.h"

#include <cstdint>
#include <span>
#include <string>

namespace ht2207k::line {

// The checks a Modbus RTU master makes of a reply, on the bytes as they came, and how each
// failure is put into words.

enum class ReplyError {
    None,
    Timeout,     // nothing (or not all of it) within the reply timeout
    BadCrc,      // the CRC does not match: noise, a wrong baud rate, two sensors at once
    BadAddress,  // another station answered
    BadFunction, // a function code the request did not ask for
    BadLength,   // a byte count or length the request does not match
    Exception,   // the sensor refused the request with an exception code
    LineError,   // the port itself failed (a pulled adapter)
    Implausible, // a valid frame with values no HT2207K holds: another master's reply
};

// How long the reply starting with these bytes is, by its function code: 03 carries its byte
// count, 06 echoes the request, an exception reply (and anything else) is five bytes.
// Nothing is known before the first two bytes (or the third for 03).
std::size_t replyLength(std::span<const std::uint8_t> start);

// Checks a reply to `request` (address, function, data, CRC). With `anyAddress`, as for the
// station-250 read that the sensor answers with its own address, byte 0 is not compared.
// `exceptionCode` is set for an exception reply.
ReplyError checkReply(std::span<const std::uint8_t> request, std::span<const std::uint8_t> reply,
                      bool anyAddress, std::uint8_t& exceptionCode);

// Why a reading cannot be the sensor's: an offset beyond ±10.00, a baud register that is no
// rate of the sensor, a temperature or humidity beyond what it measures, give or take an
// offset. Values and bounds in hundredths (the baud register as it stands).
struct ReadingProblem {
    enum Kind { None, TemperatureOffset, HumidityOffset, Baud, Temperature, Humidity };
    Kind kind = None;
    int value = 0;
    int low = 0;
    int high = 0;

    friend bool operator==(const ReadingProblem&, const ReadingProblem&) = default;
};
ReadingProblem readingProblem(const modbus::SensorReading& reading);

// Whether another try may get a better answer: an exception reply is the sensor's own.
bool worthRetrying(ReplyError error);

} // namespace ht2207k::line
