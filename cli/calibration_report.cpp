#include "calibration_report.h"

#include "reading_format.h"

namespace {

std::string value(int hundredths) {
    return twoDecimals(hundredths / 100.0);
}

} // namespace

const std::string& calibrationCsvHeader() {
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
        return time + "," + address + "," + quantity + "," + value(r.reference) + "," +
               value(r.averageBefore) + "," + value(r.offsetBefore) + "," + value(r.offsetAfter) +
               "," + value(r.averageAfter);
    case Format::Json:
        return "{\"time\":" + jsonString(time) + ",\"address\":" + address +
               ",\"quantity\":" + jsonString(quantity) + ",\"reference\":" + value(r.reference) +
               ",\"average_before\":" + value(r.averageBefore) +
               ",\"offset_before\":" + value(r.offsetBefore) +
               ",\"offset_after\":" + value(r.offsetAfter) +
               ",\"average_after\":" + value(r.averageAfter) + "}";
    case Format::Text:
        break;
    }
    const std::string unit = r.humidity ? " %RH" : " °C";
    return time + " address " + address + ": " + quantity + " averaged " + value(r.averageBefore) +
           unit + " against the reference " + value(r.reference) + unit + "; offset " +
           value(r.offsetBefore) + unit + " -> " + value(r.offsetAfter) + unit + "; now averages " +
           value(r.averageAfter) + unit;
}
