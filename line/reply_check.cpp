/*
 * Judges a reply by its bytes alone, without touching the port. The length that the function code
 * implies tells a reader when to stop and is checked first; then come CRC, address, function and
 * content, so an error is named only when the checks before it hold. A second stage looks at
 * decoded values, to catch valid frames that cannot be this sensor's.
 */
#include "line/reply_check.h"

#include "modbus/crc16.h"
#include "modbus/frame.h"

namespace ht2207k::line {

using namespace modbus;

std::size_t replyLength(std::span<const std::uint8_t> start) {
    if (start.size() < 2)
        return 0;
    if (start[1] == kFnReadHolding) {
        if (start.size() < 3)
            return 0;
        return kReadReplyOverhead + start[2]; // start[2] counts the register bytes
    }
    if (start[1] == kFnWriteSingle)
        return kEchoLength;
    return kExceptionReplyLength;
}

ReplyError checkReply(std::span<const std::uint8_t> request, std::span<const std::uint8_t> reply,
                      bool anyAddress, std::uint8_t& exceptionCode) {
    exceptionCode = 0;
    if (reply.empty())
        return ReplyError::Timeout;
    const std::size_t length = replyLength(reply);
    // A reply cut short counts as a timeout, since the rest did not come in time.
    if (length == 0 || reply.size() < length)
        return ReplyError::Timeout;
    if (reply.size() > length)
        return ReplyError::BadLength;
    if (!hasValidCrc(reply))
        return ReplyError::BadCrc;
    if (!anyAddress && reply[0] != request[0])
        return ReplyError::BadAddress;
    // A refused 03 comes back as 83 hex; the code that says why follows in byte 2.
    if (reply[1] == (request[1] | kExceptionBit)) {
        exceptionCode = reply[2];
        return ReplyError::Exception;
    }
    if (reply[1] != request[1])
        return ReplyError::BadFunction;
    if (request[1] == kFnReadHolding) {
        // A read asks for request[4..5] registers: two bytes each.
        const std::size_t count = (std::size_t{request[4]} << 8) | request[5];
        // For 00 05 in the request the count is 5, and the reply's byte count must be 10.
        return reply[2] == count * 2 ? ReplyError::None : ReplyError::BadLength;
    }
    if (request[1] == kFnWriteSingle) {
        // The sensor echoes the whole request.
        for (std::size_t i = 2; i < 6; ++i)
            if (reply[i] != request[i])
                return ReplyError::BadLength;
    }
    return ReplyError::None;
}

ReadingProblem readingProblem(const SensorReading& reading) {
    const auto beyond = [](ReadingProblem::Kind kind, int value, int low, int high) {
        return value < low || value > high ? ReadingProblem{kind, value, low, high}
                                           : ReadingProblem{};
    };
    // The first problem in this order is the one reported, whatever others there are. Temperature
    // and humidity limits are widened by the largest offset, as a reading may already include one.
    for (const ReadingProblem& p :
         {beyond(ReadingProblem::TemperatureOffset, reading.temperatureOffsetHundredths,
                 -kMaxOffset, kMaxOffset),
          beyond(ReadingProblem::HumidityOffset, reading.humidityOffsetHundredths, -kMaxOffset,
                 kMaxOffset),
          isSensorBaud(reading.baud) ? ReadingProblem{}
                                     : ReadingProblem{ReadingProblem::Baud, reading.baud, 0, 0},
          beyond(ReadingProblem::Temperature, reading.temperatureHundredths,
                 kMinTemperature - kMaxOffset, kMaxTemperature + kMaxOffset),
          beyond(ReadingProblem::Humidity, reading.humidityHundredths, kMinHumidity - kMaxOffset,
                 kMaxHumidity + kMaxOffset)})
        if (p.kind != ReadingProblem::None)
            return p;
    return {};
}

bool worthRetrying(ReplyError error) {
    // A bad or implausible reply is worth another try; a failed port is not helped by asking
    // again.
    return error != ReplyError::None && error != ReplyError::Exception &&
           error != ReplyError::LineError;
}

} // namespace ht2207k::line
