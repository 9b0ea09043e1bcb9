/*
 * Prints frames heard on the bus as text, CSV or JSON, and tells whether an existing file already
 * holds such lines. formatFrame makes the time text once and hands the frame to one of three
 * writers, which share the helpers for bytes, register values and durations. isMonitorFile looks
 * for marks those writers leave, so a change to the start of a line or to the header affects it as
 * well.
 */
#include "outputs/monitor_format.h"

#include "modbus/hundredths_text.h"
#include "modbus/local_time.h"
#include "outputs/json_text.h"
#include "schema/log_schema.h"

#include <array>
#include <cstdio>

namespace ht2207k::outputs {

using namespace modbus;

namespace {

// A duration in hundredths of a millisecond, as the numbers are printed.
int hundredthsOfMs(std::chrono::steady_clock::duration d) {
    // Cuts to whole microseconds, then to tens of them, without rounding: 1.2378 ms is 1237 µs,
    // then 123, printed as 1.23.
    return static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(d).count() / 10);
}

std::string hexByte(std::uint8_t b) {
    // Room for two digits and the terminating null; a byte of 10 gives "0A".
    std::array<char, 4> two{};
    std::snprintf(two.data(), two.size(), "%02X", b);
    return two.data();
}

std::string hexBytes(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    // The separator is left out while the text is still empty, so 1 and 3 give "01 03" with no
    // space at either end.
    for (const std::uint8_t b : bytes)
        out += (out.empty() ? "" : " ") + hexByte(b);
    return out;
}

std::string valuesText(const std::vector<std::uint16_t>& values) {
    std::string out;
    for (const std::uint16_t v : values)
        out += (out.empty() ? "" : " ") + std::to_string(v);
    return out;
}

nlohmann::ordered_json optionalJson(const std::optional<int>& n) {
    // Tests whether there is a value, not whether it is zero: register 0 is written as 0, and only
    // an absent number as null.
    return n ? nlohmann::ordered_json(*n) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json msJson(const std::optional<std::chrono::steady_clock::duration>& d) {
    return d ? hundredthsJson(hundredthsOfMs(*d)) : nlohmann::ordered_json(nullptr);
}

std::string msText(const std::optional<std::chrono::steady_clock::duration>& d) {
    return d ? hundredthsText(hundredthsOfMs(*d)) : "";
}

std::string jsonFrame(const HeardFrame& heard, const std::string& time) {
    using namespace schema;
    const HeardFrame& f = heard;
    // Bytes that made no frame have no address or function to report; the zeros the fields start
    // with would look like real ones, so null is written.
    const bool garbage = f.kind == HeardFrame::Garbage;
    nlohmann::ordered_json object;
    object[kTime] = time;
    object[kKind] = frameKindName(f.kind);
    object[kAddress] =
        garbage ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(f.address);
    object[kFunction] =
        garbage ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(f.function);
    object[kStart] = optionalJson(f.start);
    object[kCount] = optionalJson(f.count);
    object[kValues] = f.values;
    if (const std::optional<SensorReading>& r = f.decoded) {
        nlohmann::ordered_json decoded;
        decoded[kTemperature] = hundredthsJson(r->temperatureHundredths);
        decoded[kHumidity] = hundredthsJson(r->humidityHundredths);
        decoded[kTemperatureOffset] = hundredthsJson(r->temperatureOffsetHundredths);
        decoded[kHumidityOffset] = hundredthsJson(r->humidityOffsetHundredths);
        decoded[kBaud] = r->baud;
        object[kDecoded] = decoded;
    } else {
        // The key stays even with nothing decoded, so each JSON line has the same top-level keys.
        object[kDecoded] = nullptr;
    }
    object[kCrcOk] = f.crcOk;
    object[kGapMs] = msJson(f.gap);
    object[kResponseMs] = msJson(f.responseTime);
    object[kBytes] = hexBytes(f.bytes);
    return jsonText(object);
}

std::string csvFrame(const HeardFrame& heard, const std::string& time) {
    const HeardFrame& f = heard;
    const bool garbage = f.kind == HeardFrame::Garbage;
    const auto number = [](const std::optional<int>& n) { return n ? std::to_string(*n) : ""; };
    // The columns follow the order of schema::kMonitorHeader. This part ends with a comma, so the
    // decoded columns start right after it.
    std::string row = time + "," + std::string(frameKindName(f.kind)) + "," +
                      (garbage ? "" : std::to_string(f.address)) + "," +
                      (garbage ? "" : std::to_string(f.function)) + "," + number(f.start) + "," +
                      number(f.count) + "," + valuesText(f.values) + ",";
    // Five columns come from the decoded reading. Without one, four commas leave the same five
    // columns empty, and the fields after them stay under their headings.
    if (const std::optional<SensorReading>& r = f.decoded)
        row += hundredthsText(r->temperatureHundredths) + "," +
               hundredthsText(r->humidityHundredths) + "," +
               hundredthsText(r->temperatureOffsetHundredths) + "," +
               hundredthsText(r->humidityOffsetHundredths) + "," + std::to_string(r->baud);
    else
        row += ",,,,";
    // The first comma closes the baud column, filled or empty. An unknown gap or response time is
    // an empty field here, where JSON has null.
    return row + "," + (f.crcOk ? "true" : "false") + "," + msText(f.gap) + "," +
           msText(f.responseTime) + "," + hexBytes(f.bytes);
}

std::string textFrame(const HeardFrame& heard, const std::string& time) {
    using namespace schema;
    const HeardFrame& f = heard;
    std::string line = time + " " + std::string(frameKindName(f.kind));
    if (f.kind == HeardFrame::Garbage) {
        line += " " + std::to_string(f.bytes.size()) + " bytes: " + hexBytes(f.bytes);
    } else {
        // The function is in hex here, so an exception to function 3 shows as 83 with its high bit
        // plain to see; the CSV and JSON forms give the same byte in decimal, 131.
        line += " address " + std::to_string(f.address) + " function " + hexByte(f.function);
        // A reply may carry the start and count of its request too, but the text line gives them
        // for requests alone.
        if (f.kind == HeardFrame::Request && f.start)
            line += " start " + std::to_string(*f.start);
        // The count is shown only for function 3, the read of holding registers.
        if (f.kind == HeardFrame::Request && f.function == 0x03 && f.count)
            line += " count " + std::to_string(*f.count);
        // The most telling form wins: a decoded reading replaces the raw register values, an
        // exception shows its code, and other frames list their values if they have some.
        if (const std::optional<SensorReading>& r = f.decoded) {
            const std::string celsius = " " + std::string(kTemperatureUnit);
            const std::string rh = " " + std::string(kHumidityUnit);
            line += ": temperature " + hundredthsText(r->temperatureHundredths) + celsius +
                    ", humidity " + hundredthsText(r->humidityHundredths) + rh + ", offsets " +
                    hundredthsText(r->temperatureOffsetHundredths) + celsius + " / " +
                    hundredthsText(r->humidityOffsetHundredths) + rh + ", baud " +
                    std::to_string(r->baud);
        } else if (f.kind == HeardFrame::Exception) {
            line += " code " + std::to_string(f.exceptionCode);
        } else if (!f.values.empty()) {
            line += " values " + valuesText(f.values);
        }
    }
    // Timing is added to garbage as well, whenever it is known.
    if (f.gap)
        line += ", gap " + msText(f.gap) + " ms";
    if (f.responseTime)
        line += ", response " + msText(f.responseTime) + " ms";
    return line;
}

} // namespace

std::string_view frameKindName(HeardFrame::Kind kind) {
    switch (kind) {
    case HeardFrame::Request:
        return "request";
    case HeardFrame::Reply:
        return "reply";
    case HeardFrame::Exception:
        return "exception";
    case HeardFrame::Garbage:
        break;
    }
    return "garbage";
}

std::string formatFrame(const HeardFrame& heard, Format format) {
    // Made from the wall clock time of the frame; gaps and response times come from the steady
    // clock and are not derived from it.
    const std::string time = isoLocalTime(heard.time);
    switch (format) {
    case Format::Csv:
        return csvFrame(heard, time);
    case Format::Json:
        return jsonFrame(heard, time);
    case Format::Text:
    case Format::Influx:
        break;
    }
    // Influx ends up here together with Text.
    return textFrame(heard, time);
}

const std::string& monitorCsvHeader() {
    static const std::string header(schema::kMonitorHeader);
    return header;
}

bool isMonitorFile(const serial::FileEnds& ends, Format format) {
    switch (format) {
    case Format::Csv:
        // A CSV file is known by its first line, which must equal the header exactly; the other
        // formats have no header and are judged by their last line.
        return ends.firstLine == monitorCsvHeader();
    case Format::Json:
        // Depends on jsonFrame putting the time first and on the compact output without spaces.
        // The time alone would not do, as other JSON lines may start with it; the kind is what
        // marks a frame.
        return ends.lastLine.starts_with("{\"time\":") &&
               ends.lastLine.find(",\"kind\":") != std::string::npos;
    case Format::Text:
    case Format::Influx:
        break;
    }
    // These are the words textFrame puts after the time: the kind, then "address" for all but
    // garbage, which goes straight on to its byte count. The spaces around them keep a match to
    // whole words.
    for (const std::string_view kind :
         {" request address ", " reply address ", " exception address ", " garbage "})
        if (ends.lastLine.find(kind) != std::string::npos)
            return true;
    return false;
}

} // namespace ht2207k::outputs
