#pragma once

#include "modbus/register_word.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ht2207k::core {

// The number and text conversions every console operation uses. A point is the decimal
// separator whatever the system's locale.

// The value of a numeric text: optional blanks, optional sign, digits with an optional point
// and fraction (".5" and "5." count), an optional exponent, optional blanks. Anything else,
// including an empty text and a value beyond double range, is not numeric.
std::optional<double> numericValue(std::string_view text);
bool isNumeric(std::string_view text);

// The same text read as a single-precision number, rounded once from the decimal text.
// Not numeric, or beyond float range: no value.
std::optional<float> singleValue(std::string_view text);

// Rounded down to the nearest integer: 2.7 gives 2, -2.5 gives -3.
double wholePart(double value);
// Whole part of a numeric text; no value when the text is not numeric.
std::optional<double> wholePartOf(std::string_view text);

// Nearest integer, ties to the even neighbour: the rounding of the register words.
using modbus::roundHalfEven;

// Byte conversion: rounded half to even, then it must lie in 0..255; otherwise no value
// (the overflow failure).
std::optional<std::uint8_t> toByte(double value);
// The byte conversion of a numeric text's whole part; no value when the text is not numeric
// or the whole part does not fit the byte.
std::optional<std::uint8_t> wholeByteOf(std::string_view text);

// Shortest decimal text, up to 15 significant digits: 2 gives "2", 2.5 gives "2.5", -3 "-3".
std::string numberText(double value);

// Two decimals: 25 gives "25.00", 0.05 "0.05", -2.5 "-2.50".
std::string twoDecimalText(double value);

} // namespace ht2207k::core
