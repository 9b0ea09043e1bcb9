#include "cli/calibration.h"

#include "modbus/sensor_registers.h"

#include <cmath>
#include <cstdlib>

namespace ht2207k::cli {

using namespace modbus;

namespace {

constexpr int kMoveTolerance = 5; // 0.05 in hundredths

}

int averageHundredths(std::span<const double> samples) {
    if (samples.empty())
        return 0;
    double sum = 0;
    for (const double s : samples)
        sum += s;
    return static_cast<int>(std::lround(sum / static_cast<double>(samples.size()) * kValueScale));
}

std::optional<int> calibratedOffset(int currentOffset, int reference, int average) {
    const int offset = currentOffset + (reference - average);
    if (!isSensorOffset(offset))
        return std::nullopt;
    return offset;
}

bool movedAsExpected(int averageBefore, int averageAfter, int oldOffset, int newOffset) {
    return std::abs((averageAfter - averageBefore) - (newOffset - oldOffset)) <= kMoveTolerance;
}

} // namespace ht2207k::cli
