#pragma once

#include "outputs/format.h"

#include <chrono>
#include <string>

namespace ht2207k::outputs {

// What calibrate prints for each quantity it calibrated, in hundredths, with the evidence
// it judged by: the samples' standard deviations, the change measured and the tolerance.
struct CalibrationResult {
    enum Verdict { Moved, WithinNoise, Restored };

    std::chrono::system_clock::time_point time;
    int address = 1;
    bool humidity = false; // else temperature
    int reference = 0;
    int averageBefore = 0;
    int offsetBefore = 0;
    int offsetAfter = 0;
    int averageAfter = 0;
    double deviationBefore = 0;
    double deviationAfter = 0;
    int tolerance = 0;
    Verdict verdict = Moved;
};

std::string formatCalibration(const CalibrationResult& r, Format format);
const std::string& calibrationCsvHeader();

} // namespace ht2207k::outputs
