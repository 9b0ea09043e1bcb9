#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace ht2207k::modbus {

// The two CRC bytes in wire order. The console calls the first one HiByte although it holds
// the CRC's low-order byte: Modbus RTU sends the CRC low byte first.
struct CrcBytes {
    std::uint8_t HiByte = 0; // low-order byte of the CRC, goes out first
    std::uint8_t LoByte = 0; // high-order byte of the CRC, goes out second
};

// CRC-16/MODBUS (init FFFF, reflected polynomial A001, no final xor) over cmdstring[0..j],
// j inclusive. An empty span or j < 0 covers nothing; j beyond the span stops at its end.
CrcBytes Crc16(std::span<const std::uint8_t> cmdstring, int j);

// The CRC register itself, over all of data.
std::uint16_t crc16Modbus(std::span<const std::uint8_t> data);

// Appends the CRC of bytes, low byte first, as a frame ends on the wire.
void appendCrc(std::vector<std::uint8_t>& bytes);

// True when the frame holds at least one byte before its last two and those two are the CRC
// of the bytes before them.
bool hasValidCrc(std::span<const std::uint8_t> frame);

} // namespace ht2207k::modbus
