#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace ht2207k::schema {

// A reading's quantities, as columns (CSV), keys (JSON Lines), fields (line protocol) and
// the window's traffic log columns alike.
inline constexpr std::string_view kTime = "time";
inline constexpr std::string_view kAddress = "address";
inline constexpr std::string_view kTemperature = "temperature_c";
inline constexpr std::string_view kHumidity = "humidity_rh";
inline constexpr std::string_view kTemperatureOffset = "temperature_offset_c";
inline constexpr std::string_view kHumidityOffset = "humidity_offset_rh";
inline constexpr std::string_view kBaud = "baud";

// Their units, as the text lines and calibrate's words give them.
inline constexpr std::string_view kTemperatureUnit = "°C";
inline constexpr std::string_view kHumidityUnit = "%RH";

// Line protocol: the measurement, and the port's tag beside the address's.
inline constexpr std::string_view kMeasurement = "ht2207k";
inline constexpr std::string_view kPort = "port";

// The traffic log's own columns: TX or RX, and the frame's bytes in hex.
inline constexpr std::string_view kDirection = "direction";
inline constexpr std::string_view kBytes = "bytes";

// ht2207k-cli monitor's frames, beside time, address and bytes.
inline constexpr std::string_view kKind = "kind";
inline constexpr std::string_view kFunction = "function";
inline constexpr std::string_view kStart = "start";
inline constexpr std::string_view kCount = "count";
inline constexpr std::string_view kValues = "values";
inline constexpr std::string_view kDecoded = "decoded";
inline constexpr std::string_view kCrcOk = "crc_ok";
inline constexpr std::string_view kGapMs = "gap_ms";
inline constexpr std::string_view kResponseMs = "response_ms";

// Calibrate's report, beside time and address.
inline constexpr std::string_view kQuantity = "quantity";
inline constexpr std::string_view kReference = "reference";
inline constexpr std::string_view kAverageBefore = "average_before";
inline constexpr std::string_view kOffsetBefore = "offset_before";
inline constexpr std::string_view kOffsetAfter = "offset_after";
inline constexpr std::string_view kAverageAfter = "average_after";
inline constexpr std::string_view kSdBefore = "sd_before";
inline constexpr std::string_view kSdAfter = "sd_after";
inline constexpr std::string_view kChange = "change";
inline constexpr std::string_view kTolerance = "tolerance";
inline constexpr std::string_view kResult = "result";

// The names joined by commas at compile time, with a NUL after them for C and Qt callers.
template <const std::string_view&... Names> struct CsvHeader {
    static constexpr std::size_t size = (Names.size() + ...) + sizeof...(Names) - 1;
    static constexpr std::array<char, size + 1> text = [] {
        std::array<char, size + 1> out{};
        std::size_t at = 0;
        for (const std::string_view name : {Names...}) {
            if (at > 0)
                out[at++] = ',';
            for (const char c : name)
                out[at++] = c;
        }
        return out;
    }();
    static constexpr std::string_view value{text.data(), size};
};

// ht2207k-cli -f csv's first line.
inline constexpr std::string_view kReadingsHeader =
    CsvHeader<kTime, kAddress, kTemperature, kHumidity, kTemperatureOffset, kHumidityOffset,
              kBaud>::value;

// ht2207k-cli calibrate -f csv's first line.
inline constexpr std::string_view kCalibrationHeader =
    CsvHeader<kTime, kAddress, kQuantity, kReference, kAverageBefore, kOffsetBefore, kOffsetAfter,
              kAverageAfter, kSdBefore, kSdAfter, kChange, kTolerance, kResult>::value;

// ht2207k-cli monitor -f csv's first line: a reply's decoded reading in the readings' columns.
inline constexpr std::string_view kMonitorHeader =
    CsvHeader<kTime, kKind, kAddress, kFunction, kStart, kCount, kValues, kTemperature, kHumidity,
              kTemperatureOffset, kHumidityOffset, kBaud, kCrcOk, kGapMs, kResponseMs,
              kBytes>::value;

// The window's traffic log's first line; its last five columns are the values the window
// shows for a reply, in this order.
inline constexpr std::string_view kTrafficLogHeader =
    CsvHeader<kTime, kDirection, kBytes, kTemperature, kHumidity, kTemperatureOffset,
              kHumidityOffset, kBaud>::value;

} // namespace ht2207k::schema
