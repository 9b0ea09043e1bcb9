#include "line/reply_check.h"

#include "modbus/crc16.h"
#include "modbus/frame.h"
#include "modbus/hex_text.h"
#include "modbus/hundredths_text.h"

#include <cmath>

namespace ht2207k::line {

using namespace modbus;

namespace {

int hundredths(double value) {
    return static_cast<int>(std::lround(value * kValueScale));
}

std::string outside(const std::string& what, int value, int low, int high, const char* unit) {
    return what + " " + hundredthsText(value) + unit + " is outside " + hundredthsText(low) +
           " to " + hundredthsText(high) + unit;
}
} // namespace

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
    if (length == 0 || reply.size() < length)
        return ReplyError::Timeout;
    if (reply.size() > length)
        return ReplyError::BadLength;
    if (!hasValidCrc(reply))
        return ReplyError::BadCrc;
    if (!anyAddress && reply[0] != request[0])
        return ReplyError::BadAddress;
    if (reply[1] == (request[1] | kExceptionBit)) {
        exceptionCode = reply[2];
        return ReplyError::Exception;
    }
    if (reply[1] != request[1])
        return ReplyError::BadFunction;
    if (request[1] == kFnReadHolding) {
        // A read asks for request[4..5] registers: two bytes each.
        const std::size_t count = (std::size_t{request[4]} << 8) | request[5];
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

std::string readingProblem(const SensorReading& reading) {
    const int temperatureOffset = hundredths(reading.temperatureOffset);
    const int humidityOffset = hundredths(reading.humidityOffset);
    if (!isSensorOffset(temperatureOffset))
        return outside("the temperature offset", temperatureOffset, -kMaxOffset, kMaxOffset, " °C");
    if (!isSensorOffset(humidityOffset))
        return outside("the humidity offset", humidityOffset, -kMaxOffset, kMaxOffset, " %RH");
    if (!isSensorBaud(reading.baud))
        return "the baud register " + std::to_string(reading.baud) +
               " is not 2400, 4800, 9600 or 19200";
    if (const int t = hundredths(reading.temperature);
        t < kMinTemperature - kMaxOffset || t > kMaxTemperature + kMaxOffset)
        return outside("the temperature", t, kMinTemperature - kMaxOffset,
                       kMaxTemperature + kMaxOffset, " °C");
    if (const int h = hundredths(reading.humidity);
        h < kMinHumidity - kMaxOffset || h > kMaxHumidity + kMaxOffset)
        return outside("the humidity", h, kMinHumidity - kMaxOffset, kMaxHumidity + kMaxOffset,
                       " %RH");
    return {};
}

bool worthRetrying(ReplyError error) {
    return error != ReplyError::None && error != ReplyError::Exception &&
           error != ReplyError::LineError;
}

} // namespace ht2207k::line
