#include "cli/calibration.h"

#include "modbus/sensor_registers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>

namespace ht2207k::cli {

using namespace modbus;

namespace {

constexpr int kMinTolerance = 5;      // 0.05 in hundredths: the readings' own resolution
constexpr double kStandardErrors = 4; // how many standard errors noise may move the mean

} // namespace

int averageHundredths(std::span<const int> samples) {
    if (samples.empty())
        return 0;
    // Summed and divided in integers: the mean of the sensor's own numbers, exactly.
    const long long n = static_cast<long long>(samples.size());
    const long long sum = std::accumulate(samples.begin(), samples.end(), 0LL);
    const long long rounded = (2 * std::llabs(sum) + n) / (2 * n);
    return static_cast<int>(sum < 0 ? -rounded : rounded);
}

double deviationHundredths(std::span<const int> samples) {
    if (samples.size() < 2)
        return 0;
    // n * (sum of squares) - sum * sum is exact in integers; only its root is not.
    const long long n = static_cast<long long>(samples.size());
    long long sum = 0, squares = 0;
    for (const int s : samples) {
        sum += s;
        squares += static_cast<long long>(s) * s;
    }
    const long long spread = n * squares - sum * sum;
    return std::sqrt(static_cast<double>(spread) / static_cast<double>(n * (n - 1)));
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
