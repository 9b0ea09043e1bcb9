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

// calibrate --record's line, one a run, beside time, port, address, samples, change, tolerance
// and result. reference names the instrument here, free text. Each quantity is an object
// under its name, null when not calibrated: before and after, each {offset, reading}, then
// change, tolerance and result. after is what the sensor holds at the end: after the samples
// with the new offset, or read back once the old one went back; after_read_back is false
// when it could not be read, and then after's members are null.
inline constexpr std::string_view kOperator = "operator";
inline constexpr std::string_view kReferenceTemperature = "reference_temperature_c";
inline constexpr std::string_view kReferenceHumidity = "reference_humidity_rh";
inline constexpr std::string_view kSamples = "samples";
inline constexpr std::string_view kTemperatureQuantity = "temperature";
inline constexpr std::string_view kHumidityQuantity = "humidity";
inline constexpr std::string_view kBefore = "before";
inline constexpr std::string_view kAfter = "after";
inline constexpr std::string_view kOffset = "offset";
inline constexpr std::string_view kReading = "reading";
inline constexpr std::string_view kAfterReadBack = "after_read_back";
inline constexpr std::string_view kStoppedBy = "stopped_by"; // SIGINT or SIGTERM, else null

// A quantity's result, in the record and in calibrate's report (the first three): the new
// offset kept, the step moved the readings or was too small to see; the old offset written
// and read back; nothing written; the sensor's offset not known.
inline constexpr std::string_view kResultMoved = "moved";
inline constexpr std::string_view kResultWithinNoise = "within_noise";
inline constexpr std::string_view kResultRestored = "restored";
inline constexpr std::string_view kResultUnchanged = "unchanged";
inline constexpr std::string_view kResultUncertain = "uncertain";

// The audit trail's line, one a register write, beside time, operator, port and address.
// register is its number in four hex digits (0A00); before, written and read_back are
// values in the register's units (°C, %RH, baud), null when unknown.
inline constexpr std::string_view kProgram = "program";
inline constexpr std::string_view kRegister = "register";
inline constexpr std::string_view kWritten = "written";
inline constexpr std::string_view kReadBack = "read_back";
inline constexpr std::string_view kVerified = "verified";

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
