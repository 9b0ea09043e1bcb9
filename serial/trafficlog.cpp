#include "serial/trafficlog.h"

#include "modbus/hex_text.h"
#include "modbus/local_time.h"

#include <QDateTime>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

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

// Past the operating system's cache onto the disk, so that a power cut keeps the line.
bool syncToDisk(QFile& file) {
    if (!file.flush())
        return false;
#ifdef Q_OS_WIN
    const int fd = file.handle();
    return fd < 0 || _commit(fd) == 0;
#else
    // A pipe or a terminal given as the log cannot be synced, and need not be.
    return ::fsync(file.handle()) == 0 || errno == EINVAL || errno == EROFS;
#endif
}

QString firstLine(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readLine(sizeof kTrafficLogHeader + 2)).trimmed();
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
    const QFileInfo info(path);
    // Only a regular file is read: a pipe given as the log would block the read.
    const bool hasContent = info.isFile() && info.size() > 0;
    if (hasContent && firstLine(path) != QLatin1String(kTrafficLogHeader)) {
        *error = QStringLiteral("%1: not a traffic log (its first line is not the header "
                                "\"%2\"); give a new file or an earlier log")
                     .arg(path, QLatin1String(kTrafficLogHeader));
        return false;
    }
    m_file.setFileName(path);
    // A device or a pipe has no end to append at; it is only written to, never truncated.
    const QIODevice::OpenMode mode = info.exists() && !info.isFile()
                                         ? QIODevice::WriteOnly
                                         : QIODevice::WriteOnly | QIODevice::Append;
    if (!m_file.open(mode)) {
        *error =
            QStringLiteral("%1: cannot open the traffic log: %2").arg(path, m_file.errorString());
        return false;
    }
    if (!hasContent && !append(QLatin1String(kTrafficLogHeader))) {
        *error =
            QStringLiteral("%1: cannot write the traffic log: %2").arg(path, m_file.errorString());
        m_file.close();
        return false;
    }
    return true;
}

void TrafficLog::write(const QDateTime& time, TrafficDirection direction,
                       std::span<const std::uint8_t> bytes,
                       const std::optional<ShownValues>& values) {
    if (append(trafficLogLine(time, direction, bytes, values)) || m_failureReported)
        return;
    m_failureReported = true;
    std::fprintf(stderr, "ht2207k: cannot write the traffic log %s: %s; the log misses lines\n",
                 qPrintable(m_file.fileName()), qPrintable(m_file.errorString()));
}

bool TrafficLog::append(const QString& line) {
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    return m_file.write(bytes) == bytes.size() && syncToDisk(m_file);
}

} // namespace ht2207k::serial
