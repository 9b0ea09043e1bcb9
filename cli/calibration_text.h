#pragma once

#include "outputs/calibration_report.h"

#include <string>

namespace ht2207k::cli {

// calibrate's line for people (-f text) for one calibrated quantity: what it averaged
// against the reference, the offsets, what it averages now, the evidence and the verdict.
std::string calibrationText(const outputs::CalibrationResult& result);

} // namespace ht2207k::cli
