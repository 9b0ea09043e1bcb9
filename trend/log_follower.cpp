#include "trend/log_follower.h"

#include <QByteArray>

namespace ht2207k::trend {

namespace {

constexpr qint64 kChunk = 4 << 20;

} // namespace

LogFollower::LogFollower(const QString& path, QObject* parent)
    : QObject(parent), m_path(path), m_file(path) {
    m_timer.setInterval(kPollInterval);
    connect(&m_timer, &QTimer::timeout, this, &LogFollower::poll);
}

bool LogFollower::readMore() {
    if (!m_file.isOpen() && !m_file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = m_file.size();
    if (size < m_offset) {
        m_log = LogParser{};
        m_offset = 0;
    }
    if (size == m_offset)
        return false;
    const std::size_t before = m_log.rows() + m_log.skipped() + m_log.otherLines();
    const LogKind kindBefore = m_log.kind();
    QByteArray buffer;
    m_file.seek(m_offset);
    while (m_offset < size) {
        buffer = m_file.read(std::min(kChunk, size - m_offset));
        if (buffer.isEmpty())
            break;
        m_offset += buffer.size();
        m_log.feed({buffer.constData(), static_cast<std::size_t>(buffer.size())});
    }
    return m_log.rows() + m_log.skipped() + m_log.otherLines() != before ||
           m_log.kind() != kindBefore;
}

void LogFollower::readAll() {
    readMore();
    m_log.finish();
}

void LogFollower::follow() {
    m_timer.start();
}

void LogFollower::poll() {
    if (readMore())
        emit grew();
}

} // namespace ht2207k::trend
