/*
 * Turns one reading into a line of text, CSV, JSON or InfluxDB line protocol. formatReading
 * prepares the pieces that the formats share and joins them; JSON builds its own numbers in
 * jsonReading, and the Influx point sends the port through influxTag. isReadingsFile recognises
 * files by these same layouts, so a change of wording, order or decimals here needs the matching
 * change there.
 */
#include "outputs/reading_format.h"

#include "modbus/hundredths_text.h"
#include "outputs/json_text.h"
#include "outputs/utf8_text.h"
#include "schema/log_schema.h"

#include <algorithm>

namespace ht2207k::outputs {

using namespace modbus;

const std::string& csvHeader() {
    static const std::string header(schema::kReadingsHeader);
    return header;
}

namespace {

// Without the cast, bytes from 0x80 up would be negative where char is signed, and every non-ASCII
// character would count as a control character.
bool isControl(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

bool isEscapedInTag(char c) {
    return c == ',' || c == '=' || c == ' ';
}

} // namespace

std::string influxTag(std::string_view text) {
    const std::string valid = validUtf8(text);
    std::string out;
    for (std::size_t i = 0; i < valid.size(); ++i) {
        const char c = valid[i];
        if (isControl(c)) {
            out += kReplacementCharacter;
            continue;
        }
        if (isEscapedInTag(c)) {
            out += '\\';
        } else if (c == '\\') {
            std::size_t end = valid.find_first_not_of('\\', i);
            if (end == std::string::npos || isEscapedInTag(valid[end])) {
                end = end == std::string::npos ? valid.size() : end;
                out.append(2 * (end - i), '\\');
                // The loop's ++i then lands on `end`, so the character after the run gets its own
                // escape.
                i = end - 1;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// Has to test for the same things influxTag replaces. Escaping alone does not count: "a b" gives
// false, a text with a tab true.
bool influxTagReplaces(std::string_view text) {
    return !isValidUtf8(text) || std::ranges::any_of(text, isControl);
}

namespace {

// -f json's object; its numbers as jsonText gives them, two decimals.
std::string jsonReading(const StampedReading& r, const std::string& time) {
    using namespace schema;
    // ordered_json keeps the keys in the order they are added; the plain json type would sort them
    // by name.
    nlohmann::ordered_json object;
    object[kTime] = time;
    object[kAddress] = r.address;
    object[kTemperature] = hundredthsJson(r.reading.temperatureHundredths);
    object[kHumidity] = hundredthsJson(r.reading.humidityHundredths);
    object[kTemperatureOffset] = hundredthsJson(r.reading.temperatureOffsetHundredths);
    object[kHumidityOffset] = hundredthsJson(r.reading.humidityOffsetHundredths);
    object[kBaud] = r.reading.baud;
    return jsonText(object);
}

// A line-protocol field: name=value.
std::string field(std::string_view name, const std::string& value) {
    return std::string(name) + "=" + value;
}

} // namespace

std::string formatReading(const StampedReading& r, Format format) {
    using namespace schema;
    const std::string time = isoLocalTime(r.time);
    const std::string address = std::to_string(r.address);
    const std::string t = hundredthsText(r.reading.temperatureHundredths);
    const std::string h = hundredthsText(r.reading.humidityHundredths);
    const std::string to = hundredthsText(r.reading.temperatureOffsetHundredths);
    const std::string ho = hundredthsText(r.reading.humidityOffsetHundredths);
    const std::string baud = std::to_string(r.reading.baud);
    switch (format) {
    case Format::Csv:
        return time + "," + address + "," + t + "," + h + "," + to + "," + ho + "," + baud;
    case Format::Json:
        return jsonReading(r, time);
    case Format::Influx: {
        // Nanoseconds are line protocol's default precision: one second after the epoch is
        // 1000000000.
        const auto ns =
            std::chrono::duration_cast<std::chrono::nanoseconds>(r.time.time_since_epoch()).count();
        // The unescaped spaces part the tags, the fields and the timestamp. A tag value may not be
        // empty, hence "-" for a missing port, and the i after baud makes it an integer field
        // instead of a float.
        return std::string(kMeasurement) + "," +
               field(kPort, influxTag(r.port.empty() ? "-" : r.port)) + "," +
               field(kAddress, address) + " " + field(kTemperature, t) + "," + field(kHumidity, h) +
               "," + field(kTemperatureOffset, to) + "," + field(kHumidityOffset, ho) + "," +
               field(kBaud, baud + "i") + " " + std::to_string(ns);
    }
    // Text is built after the switch, so every path returns a line.
    case Format::Text:
        break;
    }
    const std::string celsius = " " + std::string(kTemperatureUnit);
    const std::string rh = " " + std::string(kHumidityUnit);
    return time + " address " + address + ": temperature " + t + celsius + ", humidity " + h + rh +
           ", offsets " + to + celsius + " / " + ho + rh + ", baud " + baud;
}

} // namespace ht2207k::outputs
