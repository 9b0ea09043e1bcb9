/*
 * Tells whether a file already holds readings in a given format, judging by a single line at one
 * of its ends. CSV is known by its header, JSON by parsing the last line, Influx and text by
 * matching the whole last line against a pattern. The patterns take their names and units from the
 * schema, but their order and punctuation must be kept in step with formatReading by hand.
 */
#include "outputs/readings_file.h"

#include "outputs/reading_format.h"
#include "schema/log_schema.h"

#include <nlohmann/json.hpp>

#include <regex>

namespace ht2207k::outputs {

namespace {

// Wants exactly three digits of milliseconds and a numeric offset such as +01:00; a time ending in
// Z does not match.
const std::string kTimeLayout = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)";
// Exactly two decimals: -0.50 matches, 23.5 does not.
const std::string kNumber = R"(-?\d+\.\d\d)";

// A reading in JSON as any tool may write it (spaces, key order): an object of exactly the
// reading's keys, the time as ours, the address and baud integers, the rest numbers.
bool isJsonReading(const std::string& line) {
    using namespace schema;
    static const std::regex time(kTimeLayout);
    // With false as the last argument, bad JSON gives a discarded value instead of an exception,
    // and is_object() then turns it away.
    const nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
    // Seven members here and seven different keys found below together mean that there is no
    // foreign key.
    if (!object.is_object() || object.size() != 7)
        return false;
    // A missing key fails before `check` runs, so the checks never see an end iterator.
    const auto has = [&](std::string_view key, auto check) {
        const auto it = object.find(key);
        return it != object.end() && check(*it);
    };
    const auto number = [](const nlohmann::json& v) { return v.is_number(); };
    const auto integer = [](const nlohmann::json& v) { return v.is_number_integer(); };
    return has(kTime,
               [&](const nlohmann::json& v) {
                   return v.is_string() && std::regex_match(v.get<std::string>(), time);
               }) &&
           has(kAddress, integer) && has(kTemperature, number) && has(kHumidity, number) &&
           has(kTemperatureOffset, number) && has(kHumidityOffset, number) && has(kBaud, integer);
}

const std::regex& textReading() {
    const std::string celsius = " " + std::string(schema::kTemperatureUnit);
    const std::string rh = " " + std::string(schema::kHumidityUnit);
    // Compiled on the first call and kept, as building a regex is costly. The units go in
    // unescaped, so they must not contain characters special to a regex.
    static const std::regex layout(kTimeLayout + " address \\d+: temperature " + kNumber + celsius +
                                   ", humidity " + kNumber + rh + ", offsets " + kNumber + celsius +
                                   " / " + kNumber + rh + ", baud \\d+");
    return layout;
}

// name=value in line protocol, the name as the regex's own text.
std::string influxField(std::string_view name, const std::string& value) {
    return std::string(name) + "=" + value;
}

const std::regex& influxReading() {
    using namespace schema;
    static const std::regex layout(
        std::string(kMeasurement) + "," + influxField(kPort, R"((\\.|[^ ,\\])+)") + "," +
        influxField(kAddress, R"(\d+)") + " " + influxField(kTemperature, kNumber) + "," +
        influxField(kHumidity, kNumber) + "," + influxField(kTemperatureOffset, kNumber) + "," +
        influxField(kHumidityOffset, kNumber) + "," + influxField(kBaud, R"(\d+i \d+)"));
    return layout;
}

} // namespace

bool isReadingsFile(const serial::FileEnds& ends, Format format) {
    switch (format) {
    case Format::Csv:
        // Only the header counts for CSV; the rows below it are not looked at.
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
