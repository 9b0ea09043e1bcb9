#pragma once

#include "outputs/format.h"

#include <chrono>
#include <string>

namespace ht2207k::outputs {

// One calibrated quantity in hundredths (of °C or of %RH): its reference, what was read
// before and after, the offsets, and the evidence judged by: the samples' standard
// deviations and the tolerance. calibrate fills it as it goes.
struct CalibrationFigures {
    bool humidity = false; // else temperature
    int reference = 0;
    int averageBefore = 0;
    int offsetBefore = 0;
    int offsetAfter = 0;
    int averageAfter = 0;
    double deviationBefore = 0;
    double deviationAfter = 0;
    int tolerance = 0;
};

// What calibrate prints for each quantity it calibrated.
struct CalibrationResult {
    enum Verdict { Moved, WithinNoise, Restored };

    std::chrono::system_clock::time_point time;
    int address = 1;
    CalibrationFigures figures;
    Verdict verdict = Moved;
};

// The CSV row or the JSON object; text is the command line's, in its words.
std::string formatCalibration(const CalibrationResult& r, Format format);
// A standard deviation in hundredths as the report gives it: "0.12".
std::string deviationHundredthsText(double hundredths);
const std::string& calibrationCsvHeader();

} // namespace ht2207k::outputs
