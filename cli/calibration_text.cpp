/*
 * Builds the translated sentence that reports one calibrated quantity. The evidence and the
 * verdict are put together first as texts of their own, then filled into the outer sentence, whose
 * numbered places let a translation reorder them.
 */
#include "cli/calibration_text.h"

#include "modbus/hundredths_text.h"
#include "modbus/local_time.h"
#include "schema/log_schema.h"
#include "words/catalogue.h"

namespace ht2207k::cli {

using modbus::hundredthsText;
using outputs::CalibrationResult;
using outputs::deviationHundredthsText;
using words::fill;
using words::tr;

std::string calibrationText(const CalibrationResult& result) {
    const outputs::CalibrationFigures& r = result.figures;
    const std::string unit =
        " " + std::string(r.humidity ? schema::kHumidityUnit : schema::kTemperatureUnit);
    // Takes whole hundredths only; the standard deviations below go through
    // deviationHundredthsText instead and carry no unit.
    const auto with = [&](int h) { return hundredthsText(h) + unit; };
    // Sets the observed change beside the expected one: averages of 2150 and 2110 with offsets of
    // 0 and -40 give -40 hundredths for both.
    const std::string evidence =
        fill(tr("moved {1} for a step of {2} (tolerance {3}, standard deviations {4} before, {5} "
                "after)"),
             {with(r.averageAfter - r.averageBefore), with(r.offsetAfter - r.offsetBefore),
              with(r.tolerance), deviationHundredthsText(r.deviationBefore),
              deviationHundredthsText(r.deviationAfter)});
    // Any verdict other than Moved or WithinNoise is worded as the old offset having been written
    // back.
    const std::string verdict = result.verdict == CalibrationResult::Moved ? tr("calibrated")
                                : result.verdict == CalibrationResult::WithinNoise
                                    ? tr("the step is within the noise, the new offset is kept")
                                    : tr("not the step, the old offset was written back");
    return fill(tr("{1} address {2}: {3} averaged {4} against the reference {5}; offset {6} -> "
                   "{7}; now averages {8}; {9}: {10}"),
                {modbus::isoLocalTime(result.time), std::to_string(result.address),
                 r.humidity ? tr("humidity") : tr("temperature"), with(r.averageBefore),
                 with(r.reference), with(r.offsetBefore), with(r.offsetAfter), with(r.averageAfter),
                 evidence, verdict});
}

} // namespace ht2207k::cli
