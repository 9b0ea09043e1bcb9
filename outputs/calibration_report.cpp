#include "outputs/calibration_report.h"

#include "outputs/json_text.h"
#include "outputs/reading_format.h"
#include "schema/log_schema.h"

#include <cmath>

namespace ht2207k::outputs {

using namespace modbus;

namespace {

const char* verdictKey(CalibrationResult::Verdict v) {
    switch (v) {
    case CalibrationResult::Moved:
        return "moved";
    case CalibrationResult::WithinNoise:
        return "within_noise";
    case CalibrationResult::Restored:
        break;
    }
    return "restored";
}

int roundedHundredths(double hundredths) {
    return static_cast<int>(std::lround(hundredths));
}

std::string deviationText(double hundredths) {
    return hundredthsText(roundedHundredths(hundredths));
}

// A value in hundredths as a JSON number, which jsonText writes with two decimals.
double units(int hundredths) {
    return hundredths / static_cast<double>(kValueScale);
}

std::string jsonCalibration(const CalibrationResult& r, const std::string& time,
                            const std::string& quantity) {
    using namespace schema;
    nlohmann::ordered_json object;
    object[kTime] = time;
    object[kAddress] = r.address;
    object[kQuantity] = quantity;
    object[kReference] = units(r.reference);
    object[kAverageBefore] = units(r.averageBefore);
    object[kOffsetBefore] = units(r.offsetBefore);
    object[kOffsetAfter] = units(r.offsetAfter);
    object[kAverageAfter] = units(r.averageAfter);
    object[kSdBefore] = units(roundedHundredths(r.deviationBefore));
    object[kSdAfter] = units(roundedHundredths(r.deviationAfter));
    object[kChange] = units(r.averageAfter - r.averageBefore);
    object[kTolerance] = units(r.tolerance);
    object[kResult] = verdictKey(r.verdict);
    return jsonText(object);
}

} // namespace

const std::string& calibrationCsvHeader() {
    static const std::string header(schema::kCalibrationHeader);
    return header;
}

std::string formatCalibration(const CalibrationResult& r, Format format) {
    const std::string time = isoLocalTime(r.time);
    const std::string address = std::to_string(r.address);
    const std::string quantity = r.humidity ? "humidity" : "temperature";
    const std::string change = hundredthsText(r.averageAfter - r.averageBefore);
    switch (format) {
    case Format::Csv:
        return time + "," + address + "," + quantity + "," + hundredthsText(r.reference) + "," +
               hundredthsText(r.averageBefore) + "," + hundredthsText(r.offsetBefore) + "," +
               hundredthsText(r.offsetAfter) + "," + hundredthsText(r.averageAfter) + "," +
               deviationText(r.deviationBefore) + "," + deviationText(r.deviationAfter) + "," +
               change + "," + hundredthsText(r.tolerance) + "," + verdictKey(r.verdict);
    case Format::Json:
        return jsonCalibration(r, time, quantity);
    case Format::Influx: // refused for calibrate on the command line
    case Format::Text:
        break;
    }
    const std::string unit =
        " " + std::string(r.humidity ? schema::kHumidityUnit : schema::kTemperatureUnit);
    const std::string evidence = "; moved " + change + unit + " for a step of " +
                                 hundredthsText(r.offsetAfter - r.offsetBefore) + unit +
                                 " (tolerance " + hundredthsText(r.tolerance) + unit +
                                 ", standard deviations " + deviationText(r.deviationBefore) +
                                 " before, " + deviationText(r.deviationAfter) + " after)";
    const char* verdict = r.verdict == CalibrationResult::Moved ? ": calibrated"
                          : r.verdict == CalibrationResult::WithinNoise
                              ? ": the step is within the noise, the new offset is kept"
                              : ": not the step, the old offset was written back";
    return time + " address " + address + ": " + quantity + " averaged " +
           hundredthsText(r.averageBefore) + unit + " against the reference " +
           hundredthsText(r.reference) + unit + "; offset " + hundredthsText(r.offsetBefore) +
           unit + " -> " + hundredthsText(r.offsetAfter) + unit + "; now averages " +
           hundredthsText(r.averageAfter) + unit + evidence + verdict;
}

} // namespace ht2207k::outputs
