#pragma once

#include "modbus/crc16.h"

#include <array>
#include <cstdint>

namespace ht2207k::modbus {

// One Modbus RTU request as the console sends it: address, function, two 16-bit words high
// byte first, then the CRC low byte first. Exactly these eight bytes go on the wire.
using Frame = std::array<std::uint8_t, 8>;

constexpr std::uint8_t kReadAddressStation = 0xFA; // 250: the sensor answers it at any address
constexpr std::uint8_t kFnReadHolding = 0x03;
constexpr std::uint8_t kFnWriteSingle = 0x06;

// Computes the CRC over bytes 0..5 and stores it at 6 and 7, whatever they held before.
// Returns the two bytes so the caller can keep them.
CrcBytes sealFrame(Frame& frame);

// A sealed frame from its six leading bytes' contents.
Frame buildFrame(std::uint8_t station, std::uint8_t function, std::uint16_t word1,
                 std::uint16_t word2);

} // namespace ht2207k::modbus
