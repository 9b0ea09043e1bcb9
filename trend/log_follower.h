#pragma once

#include "trend/log_parser.h"

#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

namespace ht2207k::trend {

// One log file, read once and then followed as it grows (a running `watch -o`): every tick
// reads only what was appended since the last one. A file that shrinks was started anew and
// is read again from its start; a missing file is waited for.
class LogFollower : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPollInterval{250};

    explicit LogFollower(const QString& path, QObject* parent = nullptr);

    const QString& path() const { return m_path; }
    const LogParser& log() const { return m_log; }
    bool exists() const { return m_file.isOpen(); }

    // Reads what the file holds now; true when it brought new lines.
    bool readMore();
    // Reads the file to its end as a finished file (its last line cut off if unterminated).
    void readAll();
    // Keeps reading every kPollInterval.
    void follow();

signals:
    void grew();

private:
    void poll();

    QString m_path;
    QFile m_file;
    qint64 m_offset = 0;
    LogParser m_log;
    QTimer m_timer;
};

} // namespace ht2207k::trend
