/*
 * Converts bytes to hex pairs and back. The three public spellings share one loop and differ only
 * in the outer blank, while the parser takes just the spelling without one: non-empty output of
 * requestText or receivedText is refused.
 */
#include "modbus/hex_text.h"

namespace ht2207k::modbus {

namespace {

// The pairs between single blanks, with one more blank before the first or after the last.
std::string spelled(std::span<const std::uint8_t> bytes, bool blankBefore, bool blankAfter) {
    std::string text;
    if (bytes.empty())
        return text;
    // Two digits and a blank for each byte cover the longest spelling, the one with an outer
    // blank.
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
    // The high nibble comes first: 0xC9 picks digits 12 and 9, "C9".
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

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::optional<std::vector<std::uint8_t>> bytesOfHexText(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    // Each step covers a pair and its blank: in "01 03" the pairs start at 0 and 3.
    for (std::size_t at = 0; at < text.size(); at += 3) {
        // Refuses a lone last digit, as in "01 0", and anything but a blank after a pair.
        if (at + 2 > text.size() || (at + 2 < text.size() && text[at + 2] != ' '))
            return std::nullopt;
        const int high = hexDigitValue(text[at]), low = hexDigitValue(text[at + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    // "01 ": a blank with no pair after it.
    if (!text.empty() && text.back() == ' ')
        return std::nullopt;
    return bytes;
}

} // namespace ht2207k::modbus
