#include "serial/row_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ht2207k::serial {

namespace {

constexpr std::size_t kEndBytes = 4096; // a line of ours is far shorter
constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string kindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode))
        return "a character device (a terminal or another device)";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

std::string refusal(const std::string& kind) {
    return "it is " + kind + ", not a regular file; give the name of a file";
}

std::string readAt(int fd, off_t offset, std::size_t count) {
    std::string bytes(count, '\0');
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::pread(fd, bytes.data() + got, count - got, offset + off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    bytes.resize(got);
    return bytes;
}

void dropCr(std::string& line) {
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
}

FileEnds endsOf(int fd, off_t size) {
    FileEnds ends;
    ends.empty = size == 0;
    if (ends.empty)
        return ends;
    const std::size_t headSize = std::size_t(std::min<off_t>(size, kEndBytes));
    std::string head = readAt(fd, 0, headSize);
    if (std::string_view(head).starts_with(kBom))
        head.erase(0, kBom.size());
    const std::size_t newline = head.find('\n');
    ends.firstLine = head.substr(0, newline);
    dropCr(ends.firstLine);

    const off_t tailStart = size - off_t(headSize);
    std::string tail = tailStart == 0 ? head : readAt(fd, tailStart, headSize);
    ends.endsWithNewline = !tail.empty() && tail.back() == '\n';
    while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r'))
        tail.pop_back();
    const std::size_t lastBreak = tail.rfind('\n');
    ends.lastLine = lastBreak == std::string::npos ? tail : tail.substr(lastBreak + 1);
    dropCr(ends.lastLine);
    return ends;
}

} // namespace

std::string nonRegularKind(const std::string& path) {
    struct stat node {};
    if (::stat(path.c_str(), &node) == 0)
        return S_ISREG(node.st_mode) ? std::string() : kindOf(node.st_mode);
    // A symlink to nothing would make the file at its target.
    if (::lstat(path.c_str(), &node) == 0 && S_ISLNK(node.st_mode))
        return "a symlink to nothing";
    return {};
}

RowFile::~RowFile() {
    close();
}

void RowFile::close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_ends = {};
    m_head.clear();
    m_needsNewline = false;
}

std::string RowFile::open(const std::string& path,
                          const std::function<bool(const FileEnds&)>& isOurs, bool* foreign) {
    close();
    if (foreign)
        *foreign = false;
    // Look before opening: opening a device can already act on it.
    if (const std::string kind = nonRegularKind(path); !kind.empty())
        return refusal(kind);
    struct stat node {};
    const bool exists = ::lstat(path.c_str(), &node) == 0;
    // Non-blocking, so that a FIFO put in its place meanwhile cannot hang the open; no O_CREAT
    // on an existing name, and O_EXCL on a new one, so the open finds what was looked at.
    const int base =
        O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (exists ? 0 : O_CREAT | O_EXCL | O_NOFOLLOW);
    int fd = ::open(path.c_str(), O_RDWR | base, 0666);
    if (fd < 0 && errno == EACCES)
        fd = ::open(path.c_str(), O_WRONLY | base, 0666); // write-only: judged empty or not ours
    if (fd < 0)
        return std::strerror(errno);
    if (::fstat(fd, &node) != 0 || !S_ISREG(node.st_mode)) {
        const std::string kind = kindOf(node.st_mode);
        ::close(fd);
        return refusal(kind);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    m_ends = endsOf(fd, node.st_size);
    if (!m_ends.empty && !isOurs(m_ends)) {
        ::close(fd);
        m_ends = {};
        if (foreign)
            *foreign = true;
        return "it holds something else";
    }
    m_fd = fd;
    m_needsNewline = !m_ends.empty && !m_ends.endsWithNewline;
    return {};
}

bool RowFile::append(std::string_view row, bool sync) {
    if (m_fd < 0) {
        errno = EBADF;
        return false;
    }
    std::string bytes;
    bytes.reserve(1 + m_head.size() + 1 + row.size() + 1);
    if (m_needsNewline)
        bytes += '\n';
    if (!m_head.empty())
        bytes.append(m_head).append(1, '\n');
    bytes.append(row).append(1, '\n');

    const off_t before = ::lseek(m_fd, 0, SEEK_END);
    ssize_t written;
    do
        written = ::write(m_fd, bytes.data(), bytes.size());
    while (written < 0 && errno == EINTR);
    int cause = written < 0 ? errno : ENOSPC; // a short write: the disk or the size limit
    bool whole = written == ssize_t(bytes.size());
    if (whole && sync && ::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS) {
        cause = errno;
        whole = false;
    }
    if (whole) {
        m_head.clear();
        m_needsNewline = false;
        return true;
    }
    // A fragment would glue the next row to it: cut the file back to where it was.
    if (written > 0 && before >= 0)
        while (::ftruncate(m_fd, before) != 0 && errno == EINTR)
            ;
    errno = cause;
    return false;
}

} // namespace ht2207k::serial
