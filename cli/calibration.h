#pragma once

#include <optional>
#include <span>

namespace ht2207k::cli {

// The offset arithmetic of calibrate, in hundredths (of °C or of %RH).

// The mean of the samples (readings in hundredths), to the nearest hundredth, halves away from
// zero; 0 for none.
int averageHundredths(std::span<const int> samples);

// The samples' standard deviation (n - 1), in hundredths; 0 for fewer than two.
double deviationHundredths(std::span<const int> samples);

// current + (reference - average); nothing when it falls outside -10.00..10.00.
std::optional<int> calibratedOffset(int currentOffset, int reference, int average);

// How far the mean may move by noise alone: max(0.05, 4 × the standard error of the
// difference of the two means), rounded up to a hundredth. With 5 samples a smaller factor
// refuses a few percent of good calibrations.
int noiseTolerance(double deviationBefore, double deviationAfter, int samples);

enum class StepVerdict {
    Moved,       // by the step, within the tolerance
    WithinNoise, // the step is smaller than the tolerance: no movement can be judged
    NotMoved,    // the change is clearly not the step: off by more than the tolerance
};

StepVerdict judgeStep(int averageBefore, int averageAfter, int oldOffset, int newOffset,
                      int tolerance);

} // namespace ht2207k::cli
