/*
 * Turns typed floats into 16-bit register words. Negative values are wrapped by adding 65536
 * before rounding, and the range is tested only on the rounded result, so a value just past a
 * bound may still round into it. offsetWord checks its own limits first, then goes through
 * hundredths.
 */
#include "modbus/register_word.h"

#include "modbus/sensor_registers.h"

#include <cmath>

namespace ht2207k::modbus {

namespace {

constexpr float kWordSpan = 65536.0f;
constexpr double kLastWord = 65535;
constexpr double kFirstNegativeWord = 32768; // -32768 in two's complement
constexpr float kScale = static_cast<float>(kValueScale);

// The sum in single precision, then rounded: where the halves fall depends on it.
double wrappedAndRounded(float value) {
    if (value < 0.0f)
        value = value + kWordSpan;
    return roundHalfEven(value);
}

} // namespace

double roundHalfEven(double value) {
    const double down = std::floor(value);
    const double diff = value - down;
    if (diff > 0.5)
        return down + 1;
    if (diff < 0.5)
        return down;
    // Only exact halves get here. fmod() keeps the sign, so an odd negative floor gives -1, which
    // the test against 0 still sees as odd: -2.5 has floor -3 and goes up to -2.
    return std::fmod(down, 2.0) == 0 ? down : down + 1;
}

std::optional<std::uint16_t> registerWord(float value) {
    if (!std::isfinite(value))
        return std::nullopt;
    const double r = wrappedAndRounded(value);
    if (!(r >= 0 && r <= kLastWord))
        return std::nullopt;
    return static_cast<std::uint16_t>(r);
}

std::optional<int> hundredths(float value) {
    const float scaled = value * kScale;
    // Tested after the multiplication, which can itself overflow to infinity.
    if (!std::isfinite(scaled))
        return std::nullopt;
    const double r = wrappedAndRounded(scaled);
    if (!(scaled < 0.0f))
        return r < kFirstNegativeWord ? std::optional<int>(static_cast<int>(r)) : std::nullopt;
    if (r == kWordSpan)
        return 0;
    if (!(r >= kFirstNegativeWord && r <= kLastWord))
        return std::nullopt;
    // Undoes the wrap: -0.05 scales to -5, wraps to 65531 and comes back as -5.
    return static_cast<int>(r) - static_cast<int>(kWordSpan);
}

bool isOffsetValue(float value) {
    const float limit = static_cast<float>(kMaxOffset) / kScale;
    // NaN fails both comparisons and so is no offset.
    return value >= -limit && value <= limit;
}

std::optional<std::uint16_t> offsetWord(float value) {
    if (!isOffsetValue(value))
        return std::nullopt;
    const std::optional<int> h = hundredths(value);
    if (!h)
        return std::nullopt;
    return toHundredthsRegister(*h);
}

} // namespace ht2207k::modbus
