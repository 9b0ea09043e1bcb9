#include "modbus/hex_text.h"

namespace ht2207k::modbus {

std::string FormatHex(std::uint8_t b) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {kDigits[b >> 4], kDigits[b & 0x0F]};
}

std::string requestText(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve(bytes.size() * 3);
    for (std::uint8_t b : bytes) {
        text += FormatHex(b);
        text += ' ';
    }
    return text;
}

std::string receivedText(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve(bytes.size() * 3);
    for (std::uint8_t b : bytes) {
        text += ' ';
        text += FormatHex(b);
    }
    return text;
}

} // namespace ht2207k::modbus
