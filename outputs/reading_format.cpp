#include "outputs/reading_format.h"

#include "modbus/sensor_registers.h"
#include "outputs/utf8_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace ht2207k::outputs {

using namespace modbus;

std::string twoDecimals(double value) {
    // to_chars ignores the locale, unlike printf.
    char buffer[32];
    const long hundredths = std::lround(value * 100);
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(hundredths) / 100,
                      std::chars_format::fixed, 2);
    return ec == std::errc{} ? std::string(buffer, end) : std::string("0.00");
}

const std::string& csvHeader() {
    static const std::string header = "time,address,temperature_c,humidity_rh,"
                                      "temperature_offset_c,humidity_offset_rh,baud";
    return header;
}

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : validUtf8(text)) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

namespace {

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
                i = end - 1;
                continue;
            }
        }
        out += c;
    }
    return out;
}

bool influxTagReplaces(std::string_view text) {
    return !isValidUtf8(text) || std::ranges::any_of(text, isControl);
}

std::string formatReading(const StampedReading& r, Format format) {
    const std::string time = isoLocalTime(r.time);
    const std::string address = std::to_string(r.address);
    const std::string t = twoDecimals(r.reading.temperature);
    const std::string h = twoDecimals(r.reading.humidity);
    const std::string to = twoDecimals(r.reading.temperatureOffset);
    const std::string ho = twoDecimals(r.reading.humidityOffset);
    const std::string baud = std::to_string(r.reading.baud);
    switch (format) {
    case Format::Csv:
        return time + "," + address + "," + t + "," + h + "," + to + "," + ho + "," + baud;
    case Format::Json:
        return "{\"time\":" + jsonString(time) + ",\"address\":" + address +
               ",\"temperature_c\":" + t + ",\"humidity_rh\":" + h +
               ",\"temperature_offset_c\":" + to + ",\"humidity_offset_rh\":" + ho +
               ",\"baud\":" + baud + "}";
    case Format::Influx: {
        const auto ns =
            std::chrono::duration_cast<std::chrono::nanoseconds>(r.time.time_since_epoch()).count();
        return "ht2207k,port=" + influxTag(r.port.empty() ? "-" : r.port) + ",address=" + address +
               " temperature_c=" + t + ",humidity_rh=" + h + ",temperature_offset_c=" + to +
               ",humidity_offset_rh=" + ho + ",baud=" + baud + "i " + std::to_string(ns);
    }
    case Format::Text:
        break;
    }
    return time + " address " + address + ": temperature " + t + " °C, humidity " + h +
           " %RH, offsets " + to + " °C / " + ho + " %RH, baud " + baud;
}

} // namespace ht2207k::outputs
