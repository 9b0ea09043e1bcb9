#include "modbus/crc16.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace ht2207k::modbus {

namespace {

// The register's low byte shifted out eight times through the polynomial, for each value it
// may hold: a byte costs one look-up, not eight shifts, where a bus listener checks the CRC
// of every shape it tries.
constexpr std::array<std::uint16_t, 256> kShiftedByte = [] {
    std::array<std::uint16_t, 256> table{};
    for (unsigned value = 0; value < table.size(); ++value) {
        auto reg = static_cast<std::uint16_t>(value);
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 1u) ? static_cast<std::uint16_t>((reg >> 1) ^ 0xA001)
                             : static_cast<std::uint16_t>(reg >> 1);
        table[value] = reg;
    }
    return table;
}();

} // namespace

std::uint16_t crc16Modbus(std::span<const std::uint8_t> data) {
    std::uint16_t reg = 0xFFFF;
    for (std::uint8_t byte : data)
        reg = static_cast<std::uint16_t>(reg >> 8) ^ kShiftedByte[(reg ^ byte) & 0xFF];
    return reg;
}

CrcBytes Crc16(std::span<const std::uint8_t> cmdstring, int j) {
    const std::size_t count =
        j < 0 ? 0 : std::min(cmdstring.size(), static_cast<std::size_t>(j) + 1);
    const std::uint16_t reg = crc16Modbus(cmdstring.first(count));
    return {static_cast<std::uint8_t>(reg & 0xFF), static_cast<std::uint8_t>(reg >> 8)};
}

void appendCrc(std::vector<std::uint8_t>& bytes) {
    const std::uint16_t crc = crc16Modbus(bytes);
    bytes.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(crc >> 8));
}

bool hasValidCrc(std::span<const std::uint8_t> frame) {
    if (frame.size() < 3)
        return false;
    const std::size_t body = frame.size() - 2;
    const std::uint16_t crc = crc16Modbus(frame.first(body));
    return frame[body] == (crc & 0xFF) && frame[body + 1] == (crc >> 8);
}

} // namespace ht2207k::modbus
