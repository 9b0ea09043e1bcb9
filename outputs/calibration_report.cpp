#include "outputs/calibration_report.h"

#include "outputs/reading_format.h"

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

std::string deviationText(double hundredths) {
    return hundredthsText(static_cast<int>(std::lround(hundredths)));
}

} // namespace

const std::string& calibrationCsvHeader() {
    static const std::string header =
        "time,address,quantity,reference,average_before,offset_before,offset_after,average_after,"
        "sd_before,sd_after,change,tolerance,result";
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
        return "{\"time\":" + jsonString(time) + ",\"address\":" + address +
               ",\"quantity\":" + jsonString(quantity) +
               ",\"reference\":" + hundredthsText(r.reference) +
               ",\"average_before\":" + hundredthsText(r.averageBefore) +
               ",\"offset_before\":" + hundredthsText(r.offsetBefore) +
               ",\"offset_after\":" + hundredthsText(r.offsetAfter) +
               ",\"average_after\":" + hundredthsText(r.averageAfter) +
               ",\"sd_before\":" + deviationText(r.deviationBefore) +
               ",\"sd_after\":" + deviationText(r.deviationAfter) + ",\"change\":" + change +
               ",\"tolerance\":" + hundredthsText(r.tolerance) +
               ",\"result\":" + jsonString(verdictKey(r.verdict)) + "}";
    case Format::Influx: // refused for calibrate on the command line
    case Format::Text:
        break;
    }
    const std::string unit = r.humidity ? " %RH" : " °C";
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
