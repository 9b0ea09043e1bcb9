#include "trend/log_follower.h"

#include "trend/input_file.h"
#include "trend/time_runs.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace ht2207k::trend {

namespace {

// One read's worth: what the program holds of a file at a time, whatever its lines.
constexpr std::size_t kChunk = 256 * 1024;
// Enough of the end of what was read to tell a file written anew from one appended to.
constexpr std::size_t kTail = 64;

} // namespace

LogFollower::LogFollower(const QString& path, QObject* parent)
    : QObject(parent), m_path(path), m_localPath(QFile::encodeName(path).toStdString()) {
    m_timer.setInterval(kPollInterval);
    connect(&m_timer, &QTimer::timeout, this, &LogFollower::poll);
}

LogFollower::~LogFollower() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool LogFollower::open() {
    const InputFile file = openInput(m_localPath);
    if (file.fd < 0)
        return false;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = file.fd;
    m_device = file.device;
    m_inode = file.inode;
    m_offset = 0;
    m_tail.clear();
    return true;
}

bool LogFollower::cutBack() {
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        return false;
    if (st.st_size < m_offset)
        return true;
    if (m_tail.empty())
        return false;
    // Cut back and written past where the last read ended before this look.
    std::string now(m_tail.size(), '\0');
    const ssize_t n =
        ::pread(m_fd, now.data(), now.size(), m_offset - static_cast<off_t>(m_tail.size()));
    return n != static_cast<ssize_t>(now.size()) || now != m_tail;
}

void LogFollower::drain() {
    if (cutBack()) {
        m_offset = 0;
        m_tail.clear();
        m_log.restart();
    }
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        return;
    m_log.setLatest(modifiedMillis(st) + kFutureAllowance);
    // Up to the end seen now: a file written faster than it is read is still a tick's work.
    const off_t end = st.st_size;
    m_buffer.resize(kChunk);
    while (m_offset < end) {
        const ssize_t n =
            ::pread(m_fd, m_buffer.data(), std::min<off_t>(kChunk, end - m_offset), m_offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        m_offset += n;
        const std::string_view bytes(m_buffer.data(), static_cast<std::size_t>(n));
        m_log.feed(bytes);
        m_tail.append(bytes.substr(bytes.size() > kTail ? bytes.size() - kTail : 0));
        if (m_tail.size() > kTail)
            m_tail.erase(0, m_tail.size() - kTail);
    }
}

bool LogFollower::rotated() {
    struct stat st {};
    if (::stat(m_localPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        (st.st_dev == m_device && st.st_ino == m_inode) || st.st_size == 0)
        return false;
    // What was written to the old file before its writer began the new one is there now.
    drain();
    if (!open())
        return false;
    m_log.restart();
    return true;
}

bool LogFollower::readMore() {
    const std::size_t before = m_log.linesTaken() + m_log.skipped();
    const LogKind kindBefore = m_log.kind();
    if (m_fd >= 0 || open()) {
        rotated();
        drain();
    }
    return m_log.linesTaken() + m_log.skipped() != before || m_log.kind() != kindBefore;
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
