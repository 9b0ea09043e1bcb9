#pragma once

#include "schema/log_schema.h"
#include "serial/row_file.h"

#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

class QDateTime;

namespace ht2207k::serial {

// What the window shows after decoding a block as a read: txtValue(0) to txtValue(4), the
// temperature, humidity, the two offsets and the baud rate.
using ShownValues = std::array<std::string, 5>;

enum class TrafficDirection { TX, RX };

// The first line of every log file, as the trend reads it (schema/log_schema.h).
inline constexpr const char* kTrafficLogHeader = schema::kTrafficLogHeader.data();

// ISO 8601 local time with milliseconds and the offset from UTC: 2026-12-31T10:15:02.125+01:00.
QString trafficLogTime(const QDateTime& time);

// The bytes as uppercase hex pairs between single blanks: "01 03 00 00 00 05 85 C9".
QString trafficLogBytes(std::span<const std::uint8_t> bytes);

// One CSV line without its line end. Without values the five value columns stay empty.
QString trafficLogLine(const QDateTime& time, TrafficDirection direction,
                       std::span<const std::uint8_t> bytes,
                       const std::optional<ShownValues>& values = std::nullopt);

class TrafficLogWriter;

// The CSV file the traffic is appended to. The header goes in once, into an empty file, when
// it is opened. Lines go to the disk in order, each synced past the operating system's cache,
// on a thread of their own (trafficlogwriter.h), so the caller never waits for the disk; the
// last ones are on the disk once the log is gone. Only a regular file is written (or a new
// one made); each line goes in whole or not at all, and a line the disk did not take is
// counted, not kept.
class TrafficLog {
public:
    TrafficLog();
    ~TrafficLog();
    TrafficLog(const TrafficLog&) = delete;
    TrafficLog& operator=(const TrafficLog&) = delete;

    // Opens the file at path for appending, creating it when missing. False, with a message
    // naming the file and the cause in error, when it cannot be opened, is no regular file
    // (a device, a FIFO, a directory, a terminal), or when it holds something other than a
    // traffic log: lines are never appended to another kind of file.
    bool open(const QString& path, QString* error);

    // Appends one line. A failed write is reported once on stderr and the tool goes on: the
    // log only observes the line.
    void write(const QDateTime& time, TrafficDirection direction,
               std::span<const std::uint8_t> bytes,
               const std::optional<ShownValues>& values = std::nullopt);

    // Waits, at most `limit`, until every line written so far is on the disk (or lost); false
    // at the bound.
    bool waitWritten(std::chrono::milliseconds limit);

    // Lines the file did not take (a full disk).
    long lostLines() const { return m_lost; }

private:
    // On the writer's thread.
    void append(const QByteArray& line);

    RowFile m_file;
    QString m_path;
    std::atomic<long> m_lost = 0;
    bool m_failureReported = false;
    std::unique_ptr<TrafficLogWriter> m_writer; // last: goes first, with every line written
};

} // namespace ht2207k::serial
