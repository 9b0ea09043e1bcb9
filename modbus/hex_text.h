#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ht2207k::modbus {

// Two uppercase hex digits, zero-padded: 00, 0A, FF.
std::string FormatHex(std::uint8_t b);

// The bytes as FormatHex pairs between single blanks: "01 03 ... C9"; no bytes, empty text.
std::string hexText(std::span<const std::uint8_t> bytes);

// Sent-data spelling: each byte followed by a blank ("01 03 ... C9 ").
std::string requestText(std::span<const std::uint8_t> bytes);

// Received-data spelling: each byte preceded by a blank (" 01 03 ..."); no bytes, empty text.
std::string receivedText(std::span<const std::uint8_t> bytes);

// A hex digit's value, either case; -1 for any other character.
int hexDigitValue(char c);

// The bytes of hexText's spelling (either case); nothing when the text is not pairs between
// single blanks. Empty text, no bytes.
std::optional<std::vector<std::uint8_t>> bytesOfHexText(std::string_view text);

} // namespace ht2207k::modbus
