#include "modbus/hex_text.h"

namespace ht2207k::modbus {

namespace {

// The pairs between single blanks, with one more blank before the first or after the last.
std::string spelled(std::span<const std::uint8_t> bytes, bool blankBefore, bool blankAfter) {
    std::string text;
    if (bytes.empty())
        return text;
    text.reserve(bytes.size() * 3);
    if (blankBefore)
        text += ' ';
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            text += ' ';
        text += FormatHex(bytes[i]);
    }
    if (blankAfter)
        text += ' ';
    return text;
}

} // namespace

std::string FormatHex(std::uint8_t b) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {kDigits[b >> 4], kDigits[b & 0x0F]};
}

std::string hexText(std::span<const std::uint8_t> bytes) {
    return spelled(bytes, false, false);
}

std::string requestText(std::span<const std::uint8_t> bytes) {
    return spelled(bytes, false, true);
}

std::string receivedText(std::span<const std::uint8_t> bytes) {
    return spelled(bytes, true, false);
}

} // namespace ht2207k::modbus
