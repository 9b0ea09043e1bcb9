/*
 * Turns one calibration result into a single line of CSV, JSON or readable text, with a matching
 * CSV header. The time, address and quantity name are prepared once for all three formats, and the
 * figures go from integer hundredths through hundredthsText.
 */
#include "cli/calibration_report.h"

#include "cli/reading_format.h"

namespace ht2207k::cli {

using namespace modbus;

const std::string& calibrationCsvHeader() {
    // The names must keep the order in which formatCalibration joins its CSV fields. Being static,
    // the string outlives the call, so the returned reference stays valid.
    static const std::string header =
        "time,address,quantity,reference,average_before,offset_before,offset_after,average_after";
    return header;
}

std::string formatCalibration(const CalibrationResult& r, Format format) {
    const std::string time = isoLocalTime(r.time);
    const std::string address = std::to_string(r.address);
    const std::string quantity = r.humidity ? "humidity" : "temperature";
    switch (format) {
    case Format::Csv:
        return time + "," + address + "," + quantity + "," + hundredthsText(r.reference) + "," +
               hundredthsText(r.averageBefore) + "," + hundredthsText(r.offsetBefore) + "," +
               hundredthsText(r.offsetAfter) + "," + hundredthsText(r.averageAfter);
    // The address and the figures are written without quotes, so a parser sees numbers; only the
    // time and the quantity go through jsonString.
    case Format::Json:
        return "{\"time\":" + jsonString(time) + ",\"address\":" + address +
               ",\"quantity\":" + jsonString(quantity) +
               ",\"reference\":" + hundredthsText(r.reference) +
               ",\"average_before\":" + hundredthsText(r.averageBefore) +
               ",\"offset_before\":" + hundredthsText(r.offsetBefore) +
               ",\"offset_after\":" + hundredthsText(r.offsetAfter) +
               ",\"average_after\":" + hundredthsText(r.averageAfter) + "}";
    case Format::Text:
        break;
    }
    // Units appear only in the sentence; in CSV and JSON the quantity field tells which unit
    // applies.
    const std::string unit = r.humidity ? " %RH" : " °C";
    return time + " address " + address + ": " + quantity + " averaged " +
           hundredthsText(r.averageBefore) + unit + " against the reference " +
           hundredthsText(r.reference) + unit + "; offset " + hundredthsText(r.offsetBefore) +
           unit + " -> " + hundredthsText(r.offsetAfter) + unit + "; now averages " +
           hundredthsText(r.averageAfter) + unit;
}

} // namespace ht2207k::cli
