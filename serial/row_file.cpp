#include "serial/row_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace ht2207k::serial {

namespace {

#ifdef _WIN32
// The C runtime's POSIX layer under its own names. A Windows path is never a FIFO, a symlink
// or a terminal that an open could act on, so what is left is the regular-file check.
using Offset = __int64;
using Count = long long;
using Mode = unsigned;
using FileNode = struct _stat64;
constexpr int O_NONBLOCK = 0, O_NOCTTY = 0, O_NOFOLLOW = 0, O_CLOEXEC = _O_NOINHERIT | _O_BINARY;
bool isDir(Mode m) {
    return (m & _S_IFMT) == _S_IFDIR;
}
bool isChr(Mode m) {
    return (m & _S_IFMT) == _S_IFCHR;
}
bool isReg(Mode m) {
    return (m & _S_IFMT) == _S_IFREG;
}
bool isFifo(Mode m) {
    return (m & _S_IFMT) == _S_IFIFO;
}
bool isBlk(Mode) {
    return false;
}
bool isSock(Mode) {
    return false;
}
bool isLnk(Mode) {
    return false;
}
int statPath(const char* path, FileNode* node) {
    return ::_stat64(path, node);
}
int lstatPath(const char* path, FileNode* node) {
    return ::_stat64(path, node);
}
int fstatFd(int fd, FileNode* node) {
    return ::_fstat64(fd, node);
}
int openPath(const char* path, int flags, int mode) {
    return ::_open(path, flags, mode);
}
int closeFd(int fd) {
    return ::_close(fd);
}
void blockingAgain(int) {}
Count readAtOffset(int fd, char* into, std::size_t count, Offset offset) {
    if (::_lseeki64(fd, offset, SEEK_SET) < 0)
        return -1;
    return ::_read(fd, into, unsigned(std::min<std::size_t>(count, 1u << 30)));
}
Count writeFd(int fd, const char* bytes, std::size_t count) {
    return ::_write(fd, bytes, unsigned(count));
}
int syncFd(int fd) {
    return ::_commit(fd);
}
int truncateFd(int fd, Offset size) {
    return ::_chsize_s(fd, size) == 0 ? 0 : -1;
}
#else
using Offset = off_t;
using Count = ssize_t;
using Mode = mode_t;
using FileNode = struct stat;
bool isDir(Mode m) {
    return S_ISDIR(m);
}
bool isChr(Mode m) {
    return S_ISCHR(m);
}
bool isReg(Mode m) {
    return S_ISREG(m);
}
bool isFifo(Mode m) {
    return S_ISFIFO(m);
}
bool isBlk(Mode m) {
    return S_ISBLK(m);
}
bool isSock(Mode m) {
    return S_ISSOCK(m);
}
bool isLnk(Mode m) {
    return S_ISLNK(m);
}
int statPath(const char* path, FileNode* node) {
    return ::stat(path, node);
}
int lstatPath(const char* path, FileNode* node) {
    return ::lstat(path, node);
}
int fstatFd(int fd, FileNode* node) {
    return ::fstat(fd, node);
}
int openPath(const char* path, int flags, int mode) {
    return ::open(path, flags, mode);
}
int closeFd(int fd) {
    return ::close(fd);
}
// Opened non-blocking so that a FIFO cannot hang the open; rows are written blocking.
void blockingAgain(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
}
Count readAtOffset(int fd, char* into, std::size_t count, Offset offset) {
    return ::pread(fd, into, count, offset);
}
Count writeFd(int fd, const char* bytes, std::size_t count) {
    return ::write(fd, bytes, count);
}
int syncFd(int fd) {
    return ::fsync(fd);
}
int truncateFd(int fd, Offset size) {
    return ::ftruncate(fd, size);
}
#endif

constexpr std::size_t kEndBytes = 4096; // a line of ours is far shorter
constexpr std::string_view kBom = "\xEF\xBB\xBF";

FileError::Node nodeOf(Mode mode) {
    if (isDir(mode))
        return FileError::Directory;
    if (isFifo(mode))
        return FileError::Fifo;
    if (isChr(mode))
        return FileError::CharDevice;
    if (isBlk(mode))
        return FileError::BlockDevice;
    if (isSock(mode))
        return FileError::Socket;
    return FileError::Other;
}

FileError notRegular(FileError::Node node) {
    return {FileError::NotRegular, node, 0};
}

std::string readAt(int fd, Offset offset, std::size_t count) {
    std::string bytes(count, '\0');
    std::size_t got = 0;
    while (got < count) {
        const Count n = readAtOffset(fd, bytes.data() + got, count - got, offset + Offset(got));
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

FileEnds endsOf(int fd, Offset size) {
    FileEnds ends;
    ends.empty = size == 0;
    if (ends.empty)
        return ends;
    const std::size_t headSize = std::size_t(std::min<Offset>(size, kEndBytes));
    std::string head = readAt(fd, 0, headSize);
    if (std::string_view(head).starts_with(kBom))
        head.erase(0, kBom.size());
    const std::size_t newline = head.find('\n');
    ends.firstLine = head.substr(0, newline);
    dropCr(ends.firstLine);

    const Offset tailStart = size - Offset(headSize);
    std::string tail = tailStart == 0 ? head : readAt(fd, tailStart, headSize);
    ends.endsWithNewline = !tail.empty() && tail.back() == '\n';
    while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r'))
        tail.pop_back();
    const std::size_t lastBreak = tail.rfind('\n');
    ends.lastLine = lastBreak == std::string::npos ? tail : tail.substr(lastBreak + 1);
    dropCr(ends.lastLine);
    return ends;
}

// What keeps `path` from being a file of rows as it is now; Ok when it is a regular file,
// or missing.
FileError nonRegularAt(const std::string& path) {
    FileNode node{};
    if (statPath(path.c_str(), &node) == 0)
        return isReg(node.st_mode) ? FileError{} : notRegular(nodeOf(node.st_mode));
    // A symlink to nothing would make the file at its target.
    if (lstatPath(path.c_str(), &node) == 0 && isLnk(node.st_mode))
        return notRegular(FileError::DanglingSymlink);
    return {};
}

// Opens `path` for rows after the checks of RowFile::open.
FileError openRows(const std::string& path, const std::function<bool(const FileEnds&)>& isOurs,
                   int& fd, FileNode& node, FileEnds& ends) {
    // Look before opening: opening a device can already act on it.
    if (const FileError refused = nonRegularAt(path); !refused.ok())
        return refused;
    const bool exists = lstatPath(path.c_str(), &node) == 0;
    // Non-blocking, so that a FIFO put in its place meanwhile cannot hang the open; no O_CREAT
    // on an existing name, and O_EXCL on a new one, so the open finds what was looked at.
    const int base =
        O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (exists ? 0 : O_CREAT | O_EXCL | O_NOFOLLOW);
    fd = openPath(path.c_str(), O_RDWR | base, 0666);
    if (fd < 0 && errno == EACCES)
        fd = openPath(path.c_str(), O_WRONLY | base, 0666); // write-only: judged empty or not ours
    if (fd < 0)
        return {FileError::Open, FileError::Other, errno};
    if (fstatFd(fd, &node) != 0 || !isReg(node.st_mode)) {
        const FileError::Node what = nodeOf(node.st_mode);
        closeFd(fd);
        fd = -1;
        return notRegular(what);
    }
    blockingAgain(fd);
    ends = endsOf(fd, node.st_size);
    if (!ends.empty && !isOurs(ends)) {
        closeFd(fd);
        fd = -1;
        return {FileError::Foreign, FileError::Other, 0};
    }
    return {};
}

} // namespace

struct RowFile::Opened {
    int fd = -1;
    FileNode node{};
    FileEnds ends;
};

RowFile::~RowFile() {
    close();
}

void RowFile::close() {
    if (m_fd >= 0)
        closeFd(m_fd);
    m_fd = -1;
    m_ends = {};
    m_path.clear();
    m_isOurs = nullptr;
    m_header.clear();
    m_headerDue = false;
    m_needsNewline = false;
    m_pathGone = false;
}

FileError RowFile::open(const std::string& path,
                        const std::function<bool(const FileEnds&)>& isOurs) {
    close();
    Opened opened;
    if (const FileError refused = openRows(path, isOurs, opened.fd, opened.node, opened.ends);
        !refused.ok())
        return refused;
    m_path = path;
    m_isOurs = isOurs;
    adopt(std::move(opened));
    return {};
}

void RowFile::adopt(Opened&& opened) {
    if (m_fd >= 0)
        closeFd(m_fd);
    m_fd = opened.fd;
    m_ends = std::move(opened.ends);
    m_device = static_cast<unsigned long long>(opened.node.st_dev);
    m_inode = static_cast<unsigned long long>(opened.node.st_ino);
    m_end = opened.node.st_size;
    m_needsNewline = !m_ends.empty && !m_ends.endsWithNewline;
    m_headerDue = !m_header.empty() && m_ends.empty;
    m_pathGone = false;
}

void RowFile::setHeader(std::string header) {
    m_header = std::move(header);
    m_headerDue = m_fd >= 0 && !m_header.empty() && m_ends.empty;
}

void RowFile::cutShort(long long size) {
    // Judged again as at open: an empty file takes the header, a cut line its end.
    m_ends = endsOf(m_fd, Offset(size));
    m_end = size;
    // Cut back to nothing between the look and our last write (copytruncate): that write went
    // in first, where the header belongs, so it is taken out and goes in again behind it.
    if (!m_header.empty() && !m_ends.empty && size == m_lastPut && m_ends.firstLine != m_header) {
        std::string ours = readAt(m_fd, 0, std::size_t(size));
        int cut;
        while ((cut = truncateFd(m_fd, 0)) != 0 && errno == EINTR)
            ;
        if (ours.size() == std::size_t(size) && cut == 0) {
            if (ours.starts_with('\n'))
                ours.erase(0, 1);
            m_carried = std::move(ours);
            m_ends = {};
            m_end = 0;
        }
    }
    m_lastPut = 0;
    m_needsNewline = !m_ends.empty && !m_ends.endsWithNewline;
    m_headerDue = !m_header.empty() && m_ends.empty;
}

bool RowFile::follow() {
    FileNode atPath{};
    const bool seen = statPath(m_path.c_str(), &atPath) == 0;
    if (seen && static_cast<unsigned long long>(atPath.st_dev) == m_device &&
        static_cast<unsigned long long>(atPath.st_ino) == m_inode) {
        m_pathGone = false;
        if (atPath.st_size < m_end)
            cutShort(atPath.st_size);
        else
            m_end = atPath.st_size; // another writer's lines too
        return true;
    }
    if (!seen && errno != ENOENT)
        return true; // the path cannot be looked at now (a vanished stick): the write will tell
    FileNode open{};
    const bool removed = fstatFd(m_fd, &open) == 0 && open.st_nlink == 0;
    if (open.st_size >= m_end)
        m_end = open.st_size;
    // Renamed with nothing in its place yet: logrotate makes the next file a moment later, so
    // these rows still go into the renamed one and the next find the new file. A file
    // removed, or a name missing twice running, is made anew.
    if (!seen && !removed && !m_pathGone) {
        m_pathGone = true;
        return true;
    }
    Opened opened;
    if (openRows(m_path, m_isOurs, opened.fd, opened.node, opened.ends).ok()) {
        adopt(std::move(opened));
        return true;
    }
    // Refused: the rows go on into the open file while it is still in a folder.
    m_pathGone = !seen;
    if (removed)
        errno = ENOENT;
    return !removed;
}

bool RowFile::writeHeader(bool sync) {
    if (!m_headerDue)
        return true;
    put({}, sync);
    return !m_headerDue;
}

bool RowFile::append(std::string_view row, bool sync) {
    std::string line;
    line.reserve(row.size() + 1);
    line.append(row).append(1, '\n');
    const auto rows = std::size_t(std::count(line.begin(), line.end(), '\n'));
    return appendRows(line, sync) == rows;
}

std::size_t RowFile::appendRows(std::string_view rows, bool sync) {
    if (m_fd < 0) {
        errno = EBADF;
        return 0;
    }
    if (rows.empty())
        return 0;
    return follow() ? put(rows, sync) : 0;
}

std::size_t RowFile::put(std::string_view rows, bool sync) {
    std::string bytes;
    bytes.reserve(1 + m_header.size() + 1 + m_carried.size() + rows.size());
    if (m_needsNewline)
        bytes += '\n';
    const bool withHeader = m_headerDue;
    if (withHeader)
        bytes.append(m_header).append(1, '\n');
    const std::size_t headerEnd = bytes.size();
    bytes += m_carried;
    const std::size_t rowsFrom = bytes.size();
    bytes += rows;

    // O_APPEND puts the bytes at the end, which the look before told: nothing to seek.
    const Offset before = Offset(m_end);
    std::size_t written = 0;
    int cause = 0;
    while (written < bytes.size()) {
        const Count n = writeFd(m_fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            cause = n < 0 ? errno : ENOSPC; // the disk or the size limit
            break;
        }
        written += std::size_t(n);
    }
    bool synced = true;
    if (written == bytes.size() && sync && syncFd(m_fd) != 0 && errno != EINVAL && errno != EROFS) {
        cause = errno;
        synced = false;
    }
    const auto rowsIn = [&](std::size_t end) {
        return end <= rowsFrom ? 0
                               : std::size_t(std::count(bytes.begin() + std::ptrdiff_t(rowsFrom),
                                                        bytes.begin() + std::ptrdiff_t(end), '\n'));
    };
    if (written == bytes.size() && synced) {
        m_end = before + Offset(bytes.size());
        m_lastPut = Offset(bytes.size());
        m_headerDue = false;
        m_needsNewline = false;
        m_carried.clear();
        return rowsIn(bytes.size());
    }
    // A fragment would glue the next row to it: the file is cut back to its last whole line
    // (where it was, for rows the disk never took on to it).
    const std::size_t lastBreak =
        synced && written > 0 ? bytes.rfind('\n', written - 1) : bytes.npos;
    const std::size_t kept = lastBreak == bytes.npos ? 0 : lastBreak + 1;
    if (written > kept)
        while (truncateFd(m_fd, before + Offset(kept)) != 0 && errno == EINTR)
            ;
    m_end = before + Offset(kept);
    m_lastPut = 0;
    if (kept > 0)
        m_needsNewline = false;
    if (withHeader && kept >= headerEnd)
        m_headerDue = false;
    if (kept >= rowsFrom)
        m_carried.clear();
    else if (kept > headerEnd)
        m_carried.erase(0, kept - headerEnd);
    errno = cause;
    return rowsIn(kept);
}

} // namespace ht2207k::serial
