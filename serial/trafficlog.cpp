#include "serial/trafficlog.h"

#include "modbus/hex_text.h"
#include "modbus/local_time.h"
#include "serial/trafficlog_text.h"
#include "serial/trafficlogwriter.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstdio>

namespace ht2207k::serial {

namespace {

// RFC 4180: a field with a comma, a quote or a line break goes between quotes, its quotes
// doubled. The window's value texts never need it; a pasted or odd text cannot break a row.
QString csvField(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

QString trafficLogTime(const QDateTime& time) {
    const QDate date = time.date();
    const QTime clock = time.time();
    return QString::fromStdString(
        modbus::isoTimeText({date.year(), date.month(), date.day(), clock.hour(), clock.minute(),
                             clock.second(), clock.msec(), time.offsetFromUtc()}));
}

QString trafficLogBytes(std::span<const std::uint8_t> bytes) {
    return QString::fromStdString(modbus::hexText(bytes));
}

QString trafficLogLine(const QDateTime& time, TrafficDirection direction,
                       std::span<const std::uint8_t> bytes,
                       const std::optional<ShownValues>& values) {
    QStringList fields{trafficLogTime(time),
                       direction == TrafficDirection::TX ? QStringLiteral("TX")
                                                         : QStringLiteral("RX"),
                       trafficLogBytes(bytes)};
    for (std::size_t i = 0; i < ShownValues{}.size(); ++i)
        fields << (values ? csvField(QString::fromStdString((*values)[i])) : QString());
    return fields.join(QLatin1Char(','));
}

bool TrafficLog::open(const QString& path, QString* error) {
    const FileError refused =
        m_file.open(QFile::encodeName(path).toStdString(),
                    [](const FileEnds& ends) { return ends.firstLine == kTrafficLogHeader; });
    if (!refused.ok()) {
        *error = trafficLogOpenText(path, refused);
        return false;
    }
    m_path = path;
    // A header that cannot be written now goes in before the first line that can.
    m_file.setHeader(kTrafficLogHeader);
    m_file.writeHeader(true);
    return true;
}

TrafficLog::TrafficLog() = default;

TrafficLog::~TrafficLog() = default;

void TrafficLog::write(const QDateTime& time, TrafficDirection direction,
                       std::span<const std::uint8_t> bytes,
                       const std::optional<ShownValues>& values) {
    // Started with the first line: the file is open by then, and the writer's thread is the
    // only one that touches it afterwards.
    if (!m_writer)
        m_writer = std::make_unique<TrafficLogWriter>(
            m_path, [this](const QByteArray& line) { append(line); });
    m_writer->append(trafficLogLine(time, direction, bytes, values).toUtf8());
}

bool TrafficLog::waitWritten(std::chrono::milliseconds limit) {
    return !m_writer || m_writer->waitWritten(limit);
}

void TrafficLog::append(const QByteArray& line) {
    // Each line goes past the operating system's cache onto the disk, so that a power cut
    // keeps it.
    if (m_file.append(std::string_view(line.constData(), std::size_t(line.size())), true))
        return;
    ++m_lost;
    if (m_failureReported)
        return;
    m_failureReported = true;
    std::fprintf(stderr, "%s\n", qPrintable(trafficLogWriteText(m_path, errno)));
}

} // namespace ht2207k::serial
