#pragma once

#include <cstdint>
#include <optional>

namespace ht2207k::modbus {

// Typed values as the sensor's 16-bit register words, by one rule for the window,
// ht2207k-cli and the simulator, so that the same text writes the same word from each. The
// arithmetic is single precision on purpose: it decides where the halves and the wrap-around
// fall, as the window has always written them (0.125 gives 12, 0.375 gives 38).

// Nearest integer, ties to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2.
double roundHalfEven(double value);

// A value as a register word: a negative one has 65536 added in single precision (its two's
// complement), then it is rounded half to even. No value when that is not within 0..65535.
std::optional<std::uint16_t> registerWord(float value);

// A typed value in hundredths: times 100 in single precision, then as registerWord, read back
// as a signed word. A negative value so small that the sum rounds to 65536 is 0. No value
// beyond what a signed register holds, -327.68 to 327.67.
std::optional<int> hundredths(float value);

// Whether a typed offset (°C or %RH) lies within the sensor's -10 to 10, the bounds included.
bool isOffsetValue(float value);

// The register word of a typed offset; no value outside -10 to 10.
std::optional<std::uint16_t> offsetWord(float value);

} // namespace ht2207k::modbus
