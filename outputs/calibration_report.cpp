/*
 * Renders the result of calibrating one quantity as a CSV row or a JSON object. formatCalibration
 * prepares the texts and picks the format; both forms take their figures from the same
 * CalibrationFigures and share the verdict names and the rounding of deviations, so they agree on
 * each number. Values stay in hundredths until they are written.
 */
#include "outputs/calibration_report.h"

#include "modbus/hundredths_text.h"
#include "outputs/json_text.h"
#include "outputs/reading_format.h"
#include "schema/log_schema.h"

#include <cmath>

namespace ht2207k::outputs {

using namespace modbus;

namespace {

std::string_view resultKey(CalibrationResult::Verdict v) {
    switch (v) {
    case CalibrationResult::Moved:
        return schema::kResultMoved;
    case CalibrationResult::WithinNoise:
        return schema::kResultWithinNoise;
    case CalibrationResult::Restored:
        break;
    }
    return schema::kResultRestored;
}

// Rounds to the nearest whole hundredth, halves away from zero: 12.4 gives 12 and 12.5 gives 13.
int roundedHundredths(double hundredths) {
    return static_cast<int>(std::lround(hundredths));
}

std::string deviationText(double hundredths) {
    return hundredthsText(roundedHundredths(hundredths));
}

std::string jsonCalibration(const CalibrationResult& result, const std::string& time,
                            const std::string& quantity) {
    using namespace schema;
    const CalibrationFigures& r = result.figures;
    nlohmann::ordered_json object;
    object[kTime] = time;
    object[kAddress] = result.address;
    object[kQuantity] = quantity;
    object[kReference] = hundredthsJson(r.reference);
    object[kAverageBefore] = hundredthsJson(r.averageBefore);
    object[kOffsetBefore] = hundredthsJson(r.offsetBefore);
    object[kOffsetAfter] = hundredthsJson(r.offsetAfter);
    object[kAverageAfter] = hundredthsJson(r.averageAfter);
    // The deviations are doubles while hundredthsJson takes an int: passed directly, 12.7 would be
    // cut to 12 where the CSV row says 13.
    object[kSdBefore] = hundredthsJson(roundedHundredths(r.deviationBefore));
    object[kSdAfter] = hundredthsJson(roundedHundredths(r.deviationAfter));
    // Signed, after less before: a mean going from 2500 to 2463 is a change of -37 hundredths.
    object[kChange] = hundredthsJson(r.averageAfter - r.averageBefore);
    object[kTolerance] = hundredthsJson(r.tolerance);
    object[kResult] = std::string(resultKey(result.verdict));
    return jsonText(object);
}

} // namespace

const std::string& calibrationCsvHeader() {
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid.
    static const std::string header(schema::kCalibrationHeader);
    return header;
}

std::string formatCalibration(const CalibrationResult& result, Format format) {
    const CalibrationFigures& r = result.figures;
    const std::string time = isoLocalTime(result.time);
    const std::string address = std::to_string(result.address);
    const std::string quantity = r.humidity ? "humidity" : "temperature";
    const std::string change = hundredthsText(r.averageAfter - r.averageBefore);
    switch (format) {
    case Format::Csv:
        // The order of these columns must stay that of schema::kCalibrationHeader; nothing here
        // checks one against the other.
        return time + "," + address + "," + quantity + "," + hundredthsText(r.reference) + "," +
               hundredthsText(r.averageBefore) + "," + hundredthsText(r.offsetBefore) + "," +
               hundredthsText(r.offsetAfter) + "," + hundredthsText(r.averageAfter) + "," +
               deviationText(r.deviationBefore) + "," + deviationText(r.deviationAfter) + "," +
               change + "," + hundredthsText(r.tolerance) + "," +
               std::string(resultKey(result.verdict));
    case Format::Json:
        return jsonCalibration(result, time, quantity);
    case Format::Influx: // refused for calibrate on the command line
    case Format::Text:   // for people: ht2207k-cli's words (cli/calibration_text.cpp)
        break;
    }
    // Text and Influx give an empty string, which a caller must not take for a row.
    return {};
}

// Lets callers elsewhere print a deviation with the same rounding as the CSV row.
std::string deviationHundredthsText(double hundredths) {
    return deviationText(hundredths);
}

} // namespace ht2207k::outputs
