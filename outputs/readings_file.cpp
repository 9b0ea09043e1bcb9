#include "outputs/readings_file.h"

#include "outputs/reading_format.h"

#include <nlohmann/json.hpp>

#include <regex>

namespace ht2207k::outputs {

namespace {

const std::string kTime = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)";
const std::string kNumber = R"(-?\d+\.\d\d)";

// A reading in JSON as any tool may write it (spaces, key order): an object of exactly the
// reading's keys, the time as ours, the address and baud integers, the rest numbers.
bool isJsonReading(const std::string& line) {
    static const std::regex time(kTime);
    const nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
    if (!object.is_object() || object.size() != 7)
        return false;
    const auto has = [&](const char* key, auto check) {
        const auto it = object.find(key);
        return it != object.end() && check(*it);
    };
    const auto number = [](const nlohmann::json& v) { return v.is_number(); };
    const auto integer = [](const nlohmann::json& v) { return v.is_number_integer(); };
    return has("time",
               [&](const nlohmann::json& v) {
                   return v.is_string() && std::regex_match(v.get<std::string>(), time);
               }) &&
           has("address", integer) && has("temperature_c", number) && has("humidity_rh", number) &&
           has("temperature_offset_c", number) && has("humidity_offset_rh", number) &&
           has("baud", integer);
}

const std::regex& textReading() {
    static const std::regex layout(kTime + " address \\d+: temperature " + kNumber +
                                   " °C, humidity " + kNumber + " %RH, offsets " + kNumber +
                                   " °C / " + kNumber + " %RH, baud \\d+");
    return layout;
}

const std::regex& influxReading() {
    static const std::regex layout(R"(ht2207k,port=(\\.|[^ ,\\])+,address=\d+ temperature_c=)" +
                                   kNumber + ",humidity_rh=" + kNumber +
                                   ",temperature_offset_c=" + kNumber +
                                   ",humidity_offset_rh=" + kNumber + R"(,baud=\d+i \d+)");
    return layout;
}

} // namespace

bool isReadingsFile(const serial::FileEnds& ends, Format format) {
    switch (format) {
    case Format::Csv:
        return ends.firstLine == csvHeader();
    case Format::Json:
        return isJsonReading(ends.lastLine);
    case Format::Influx:
        return std::regex_match(ends.lastLine, influxReading());
    case Format::Text:
        break;
    }
    return std::regex_match(ends.lastLine, textReading());
}

} // namespace ht2207k::outputs
