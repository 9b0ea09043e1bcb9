#include "cli/calibration.h"

#include "modbus/sensor_registers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ht2207k::cli {

using namespace modbus;

namespace {

constexpr int kMinTolerance = 5;      // 0.05 in hundredths: the readings' own resolution
constexpr double kStandardErrors = 4; // how many standard errors noise may move the mean

} // namespace

int averageHundredths(std::span<const double> samples) {
    if (samples.empty())
        return 0;
    double sum = 0;
    for (const double s : samples)
        sum += s;
    return static_cast<int>(std::lround(sum / static_cast<double>(samples.size()) * kValueScale));
}

double deviationHundredths(std::span<const double> samples) {
    if (samples.size() < 2)
        return 0;
    double sum = 0;
    for (const double s : samples)
        sum += s;
    const double mean = sum / static_cast<double>(samples.size());
    double squares = 0;
    for (const double s : samples)
        squares += (s - mean) * (s - mean);
    return std::sqrt(squares / static_cast<double>(samples.size() - 1)) * kValueScale;
}

std::optional<int> calibratedOffset(int currentOffset, int reference, int average) {
    const int offset = currentOffset + (reference - average);
    if (!isSensorOffset(offset))
        return std::nullopt;
    return offset;
}

int noiseTolerance(double deviationBefore, double deviationAfter, int samples) {
    const double n = std::max(samples, 1);
    const double standardError =
        std::sqrt(deviationBefore * deviationBefore / n + deviationAfter * deviationAfter / n);
    // A hair below the next hundredth stays there: 5.0000001 is floating-point dust.
    const int tolerance = static_cast<int>(std::ceil(kStandardErrors * standardError - 1e-9));
    return std::max(kMinTolerance, tolerance);
}

StepVerdict judgeStep(int averageBefore, int averageAfter, int oldOffset, int newOffset,
                      int tolerance) {
    const int step = newOffset - oldOffset;
    if (std::abs((averageAfter - averageBefore) - step) > tolerance)
        return StepVerdict::NotMoved;
    return std::abs(step) < tolerance ? StepVerdict::WithinNoise : StepVerdict::Moved;
}

} // namespace ht2207k::cli
