#include "sim/line_timing.h"

namespace ht2207k::sim {

namespace {

constexpr int kFallbackBaud = 9600;
constexpr std::chrono::microseconds kFastLineGap{1750};

int usable(int baud) {
    return baud > 0 ? baud : kFallbackBaud;
}

} // namespace

std::chrono::microseconds frameGap(int baud) {
    baud = usable(baud);
    if (baud > 19200)
        return kFastLineGap;
    // 3.5 characters in tenths of a bit, rounded up so the gap is never shorter than the rule.
    const long long tenthBits = 35LL * kBitsPerCharacter;
    return std::chrono::microseconds{(tenthBits * 100000 + baud - 1) / baud};
}

std::chrono::microseconds wireTime(std::size_t characters, int baud) {
    const long long bits = static_cast<long long>(characters) * kBitsPerCharacter;
    return std::chrono::microseconds{bits * 1000000 / usable(baud)};
}

} // namespace ht2207k::sim
