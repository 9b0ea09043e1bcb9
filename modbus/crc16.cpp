#include "modbus/crc16.h"

#include <algorithm>
#include <cstddef>

namespace ht2207k::modbus {

std::uint16_t crc16Modbus(std::span<const std::uint8_t> data) {
    std::uint16_t reg = 0xFFFF;
    for (std::uint8_t byte : data) {
        reg ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            const bool lsb = reg & 1u;
            reg >>= 1;
            if (lsb)
                reg ^= 0xA001;
        }
    }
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
