#pragma once

#include "modbus/crc16.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace ht2207k::modbus {

// One Modbus RTU request as the console sends it: address, function, two 16-bit words high
// byte first, then the CRC low byte first. Exactly these eight bytes go on the wire.
constexpr std::size_t kFrameLength = 8;
using Frame = std::array<std::uint8_t, kFrameLength>;

constexpr std::uint8_t kFnReadHolding = 0x03;
constexpr std::uint8_t kFnWriteSingle = 0x06;

// A slave that refuses a request answers with the function's high bit set and an exception
// code (Modbus application protocol, 7).
constexpr std::uint8_t kExceptionBit = 0x80;
constexpr std::uint8_t kIllegalFunction = 0x01;
constexpr std::uint8_t kIllegalDataAddress = 0x02;
constexpr std::uint8_t kIllegalDataValue = 0x03;

// The replies' lengths, CRC included. A read is answered with address, function, byte count,
// two bytes a register and the CRC; a write of one register with the request itself; a
// refusal with address, function, exception code and the CRC.
constexpr std::size_t kReadReplyOverhead = 5;
constexpr std::size_t readReplyLength(std::size_t registers) {
    return kReadReplyOverhead + 2 * registers;
}
constexpr std::size_t kEchoLength = kFrameLength;
constexpr std::size_t kExceptionReplyLength = 5;

// Computes the CRC over bytes 0..5 and stores it at 6 and 7, whatever they held before.
// Returns the two bytes so the caller can keep them.
CrcBytes sealFrame(Frame& frame);

// A sealed frame from its six leading bytes' contents.
Frame buildFrame(std::uint8_t station, std::uint8_t function, std::uint16_t word1,
                 std::uint16_t word2);

} // namespace ht2207k::modbus
