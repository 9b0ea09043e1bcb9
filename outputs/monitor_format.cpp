#include "outputs/monitor_format.h"

#include "modbus/hundredths_text.h"
#include "modbus/local_time.h"
#include "outputs/json_text.h"
#include "schema/log_schema.h"

#include <array>
#include <cstdio>

namespace ht2207k::outputs {

using namespace modbus;
using line::BusFrame;
using line::BusFrameKind;

namespace {

constexpr std::uint8_t kReadFunction = 0x03;
constexpr std::uint8_t kWriteFunction = 0x06;

// A duration in hundredths of a millisecond, as the numbers are printed.
int hundredthsOfMs(line::BusClock::duration d) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(d).count() / 10);
}

std::string hexBytes(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    for (const std::uint8_t b : bytes) {
        std::array<char, 4> two{};
        std::snprintf(two.data(), two.size(), "%02X", b);
        if (!out.empty())
            out += ' ';
        out += two.data();
    }
    return out;
}

std::string hexByte(std::uint8_t b) {
    std::array<char, 4> two{};
    std::snprintf(two.data(), two.size(), "%02X", b);
    return two.data();
}

// The register range a frame names: its own for a request, its request's for a reply.
struct Range {
    std::optional<int> start, count;
};
Range rangeOf(const HeardFrame& heard) {
    const BusFrame& f = heard.frame;
    const BusFrame* request = f.kind == BusFrameKind::Request ? &f
                              : heard.request                 ? &*heard.request
                                                              : nullptr;
    if (f.kind == BusFrameKind::Garbage || !request)
        return {};
    if (request->function == kReadFunction)
        return {request->start, request->count};
    if (request->function == kWriteFunction)
        return {request->registerNumber, 1};
    return {};
}

// The words a frame carries: a reply's registers, a write's value.
std::vector<std::uint16_t> valuesOf(const BusFrame& f) {
    if (f.kind == BusFrameKind::Reply && f.function == kReadFunction)
        return f.words;
    if ((f.kind == BusFrameKind::Request || f.kind == BusFrameKind::Reply) &&
        f.function == kWriteFunction)
        return {f.value};
    return {};
}

std::string valuesText(const std::vector<std::uint16_t>& values) {
    std::string out;
    for (const std::uint16_t v : values)
        out += (out.empty() ? "" : " ") + std::to_string(v);
    return out;
}

nlohmann::ordered_json optionalJson(const std::optional<int>& n) {
    return n ? nlohmann::ordered_json(*n) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json msJson(const std::optional<line::BusClock::duration>& d) {
    return d ? hundredthsJson(hundredthsOfMs(*d)) : nlohmann::ordered_json(nullptr);
}

std::string msText(const std::optional<line::BusClock::duration>& d) {
    return d ? hundredthsText(hundredthsOfMs(*d)) : "";
}

std::string jsonFrame(const HeardFrame& heard, const std::string& time) {
    using namespace schema;
    const BusFrame& f = heard.frame;
    const bool garbage = f.kind == BusFrameKind::Garbage;
    const Range range = rangeOf(heard);
    nlohmann::ordered_json object;
    object[kTime] = time;
    object[kKind] = frameKindName(f.kind);
    object[kAddress] =
        garbage ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(f.address);
    object[kFunction] =
        garbage ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(f.function);
    object[kStart] = optionalJson(range.start);
    object[kCount] = optionalJson(range.count);
    object[kValues] = valuesOf(f);
    if (const std::optional<SensorReading> r = decodedReading(heard)) {
        nlohmann::ordered_json decoded;
        decoded[kTemperature] = hundredthsJson(r->temperatureHundredths);
        decoded[kHumidity] = hundredthsJson(r->humidityHundredths);
        decoded[kTemperatureOffset] = hundredthsJson(r->temperatureOffsetHundredths);
        decoded[kHumidityOffset] = hundredthsJson(r->humidityOffsetHundredths);
        decoded[kBaud] = r->baud;
        object[kDecoded] = decoded;
    } else {
        object[kDecoded] = nullptr;
    }
    object[kCrcOk] = f.crcOk;
    object[kGapMs] = msJson(f.gap);
    object[kResponseMs] = msJson(f.responseTime);
    object[kBytes] = hexBytes(f.bytes);
    return jsonText(object);
}

std::string csvFrame(const HeardFrame& heard, const std::string& time) {
    const BusFrame& f = heard.frame;
    const bool garbage = f.kind == BusFrameKind::Garbage;
    const Range range = rangeOf(heard);
    const auto number = [](const std::optional<int>& n) { return n ? std::to_string(*n) : ""; };
    std::string row = time + "," + std::string(frameKindName(f.kind)) + "," +
                      (garbage ? "" : std::to_string(f.address)) + "," +
                      (garbage ? "" : std::to_string(f.function)) + "," + number(range.start) +
                      "," + number(range.count) + "," + valuesText(valuesOf(f)) + ",";
    if (const std::optional<SensorReading> r = decodedReading(heard))
        row += hundredthsText(r->temperatureHundredths) + "," +
               hundredthsText(r->humidityHundredths) + "," +
               hundredthsText(r->temperatureOffsetHundredths) + "," +
               hundredthsText(r->humidityOffsetHundredths) + "," + std::to_string(r->baud);
    else
        row += ",,,,";
    return row + "," + (f.crcOk ? "true" : "false") + "," + msText(f.gap) + "," +
           msText(f.responseTime) + "," + hexBytes(f.bytes);
}

std::string textFrame(const HeardFrame& heard, const std::string& time) {
    using namespace schema;
    const BusFrame& f = heard.frame;
    std::string line = time + " " + std::string(frameKindName(f.kind));
    if (f.kind == BusFrameKind::Garbage) {
        line += " " + std::to_string(f.bytes.size()) + " bytes: " + hexBytes(f.bytes);
    } else {
        line += " address " + std::to_string(f.address) + " function " + hexByte(f.function);
        const Range range = rangeOf(heard);
        if (f.kind == BusFrameKind::Request && range.start)
            line += " start " + std::to_string(*range.start);
        if (f.kind == BusFrameKind::Request && f.function == kReadFunction)
            line += " count " + std::to_string(*range.count);
        if (const std::optional<SensorReading> r = decodedReading(heard)) {
            const std::string celsius = " " + std::string(kTemperatureUnit);
            const std::string rh = " " + std::string(kHumidityUnit);
            line += ": temperature " + hundredthsText(r->temperatureHundredths) + celsius +
                    ", humidity " + hundredthsText(r->humidityHundredths) + rh + ", offsets " +
                    hundredthsText(r->temperatureOffsetHundredths) + celsius + " / " +
                    hundredthsText(r->humidityOffsetHundredths) + rh + ", baud " +
                    std::to_string(r->baud);
        } else if (f.kind == BusFrameKind::Exception) {
            line += " code " + std::to_string(f.exceptionCode);
        } else if (const std::vector<std::uint16_t> values = valuesOf(f); !values.empty()) {
            line += " values " + valuesText(values);
        }
    }
    if (f.gap)
        line += ", gap " + msText(f.gap) + " ms";
    if (f.responseTime)
        line += ", response " + msText(f.responseTime) + " ms";
    return line;
}

} // namespace

std::optional<SensorReading> decodedReading(const HeardFrame& heard) {
    const BusFrame& f = heard.frame;
    if (f.kind != BusFrameKind::Reply || f.function != kReadFunction || !heard.request ||
        heard.request->start != kRegTemperature || heard.request->count != kReadingRegisterCount ||
        f.words.size() != static_cast<std::size_t>(kReadingRegisterCount))
        return std::nullopt;
    return decodeReading(std::span<const std::uint16_t, kReadingRegisterCount>(
        f.words.data(), kReadingRegisterCount));
}

std::string_view frameKindName(BusFrameKind kind) {
    switch (kind) {
    case BusFrameKind::Request:
        return "request";
    case BusFrameKind::Reply:
        return "reply";
    case BusFrameKind::Exception:
        return "exception";
    case BusFrameKind::Garbage:
        break;
    }
    return "garbage";
}

std::string formatFrame(const HeardFrame& heard, Format format) {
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
    return textFrame(heard, time);
}

const std::string& monitorCsvHeader() {
    static const std::string header(schema::kMonitorHeader);
    return header;
}

bool isMonitorFile(const serial::FileEnds& ends, Format format) {
    switch (format) {
    case Format::Csv:
        return ends.firstLine == monitorCsvHeader();
    case Format::Json:
        return ends.lastLine.starts_with("{\"time\":") &&
               ends.lastLine.find(",\"kind\":") != std::string::npos;
    case Format::Text:
    case Format::Influx:
        break;
    }
    for (const std::string_view kind :
         {" request address ", " reply address ", " exception address ", " garbage "})
        if (ends.lastLine.find(kind) != std::string::npos)
            return true;
    return false;
}

} // namespace ht2207k::outputs
