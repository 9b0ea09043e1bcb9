#include "serial/lock_file_look.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ht2207k::serial {

std::string firstLineOf(const char* path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string baseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string programOf(long pid) {
    char target[PATH_MAX];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n > 0)
        return baseName(std::string(target, std::size_t(n)));
    return {};
}

std::string hostName() {
    char name[HOST_NAME_MAX + 1] = {};
    return ::gethostname(name, sizeof name - 1) == 0 ? name : "";
}

namespace {

struct LockInfo {
    long pid = 0;
    std::string program;
    std::string host;
};

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// A name from the file, fit to be shown: no control characters, no endless line.
std::string shownName(std::string_view s) {
    s = trimmed(s.substr(0, 255));
    std::string name;
    for (const char c : s)
        name += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    return name;
}

std::string_view nextLine(std::string_view& text) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return line;
}

// QLockFile's layout, or a pid alone padded with blanks as other tools write it; nothing when
// the first line is no process number.
std::optional<LockInfo> parseLock(std::string_view text) {
    const std::string_view pid = trimmed(nextLine(text));
    long long value = 0;
    const auto [end, err] = std::from_chars(pid.data(), pid.data() + pid.size(), value);
    if (pid.empty() || pid.size() > 10 || err != std::errc() || end != pid.data() + pid.size() ||
        value <= 0 || value > INT_MAX)
        return std::nullopt;
    LockInfo info;
    info.pid = long(value);
    info.program = shownName(nextLine(text));
    info.host = shownName(nextLine(text));
    return info;
}

bool running(long pid) {
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// The names our programs write: ht2207k-cli's PortLock, and the window's QLockFile (Qt's
// application name, the window's file name). Both hold the flock as long as the lock.
bool ourProgram(const std::string& program) {
    return program == "ht2207k-cli" || program == "ht2207k";
}

// Tried and let go at once: a flock kept here would fail a racer's takeover.
bool flockFree(int fd) {
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0)
        return false;
    ::flock(fd, LOCK_UN);
    return true;
}

LockProblem::Kind kindOf(mode_t mode) {
    if (S_ISFIFO(mode))
        return LockProblem::Fifo;
    if (S_ISDIR(mode))
        return LockProblem::Directory;
    if (S_ISLNK(mode))
        return LockProblem::Symlink;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return LockProblem::Device;
    if (S_ISSOCK(mode))
        return LockProblem::Socket;
    return LockProblem::PlainFile;
}

void notALock(Look& seen, LockProblem::Kind kind, int error = 0) {
    seen.problem.code = LockProblem::NotALock;
    seen.problem.kind = kind;
    seen.problem.error = error;
}

void describeLink(Look& seen, const std::string& file) {
    notALock(seen, LockProblem::Symlink);
    char target[PATH_MAX];
    const ssize_t n = ::readlink(file.c_str(), target, sizeof target - 1);
    if (n > 0)
        seen.problem.target = shownName(std::string_view(target, std::size_t(n)));
    struct stat node {};
    seen.problem.targetMissing = ::stat(file.c_str(), &node) != 0 && errno == ENOENT;
}

// Reads at most one byte past the bound; the size read, or -1 with errno.
ssize_t readBounded(int fd, std::string& text) {
    text.assign(std::size_t(kMaxLockFileSize + 1), '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += std::size_t(n);
    }
    text.resize(got);
    return ssize_t(got);
}

} // namespace

// Not followed, not waited on, read no further than the bound.
Look look(const std::string& file) {
    Look seen;
    seen.problem.file = file;
    struct stat node {};
    if (::lstat(file.c_str(), &node) != 0) {
        if (errno != ENOENT) {
            seen.exists = true;
            notALock(seen, LockProblem::Unreadable, errno);
        }
        return seen;
    }
    seen.exists = true;
    if (S_ISLNK(node.st_mode)) {
        describeLink(seen, file);
        return seen;
    }
    // Only a plain file is opened: opening a device can do things of its own.
    if (!S_ISREG(node.st_mode)) {
        notALock(seen, kindOf(node.st_mode));
        return seen;
    }
    if (node.st_size > kMaxLockFileSize) {
        notALock(seen, LockProblem::TooBig);
        return seen;
    }
    seen.fd =
        OwnedFd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (seen.fd.get() < 0) {
        if (errno == ENOENT)
            seen.exists = false;
        else if (errno == ELOOP)
            describeLink(seen, file);
        else
            notALock(seen, LockProblem::Unreadable, errno);
        return seen;
    }
    // What was opened, which may not be what lstat() saw.
    if (::fstat(seen.fd.get(), &node) != 0 || !S_ISREG(node.st_mode)) {
        notALock(seen, kindOf(node.st_mode));
        return seen;
    }
    seen.dev = node.st_dev;
    seen.ino = node.st_ino;
    std::string text;
    const ssize_t size = readBounded(seen.fd.get(), text);
    if (size < 0) {
        notALock(seen, LockProblem::Unreadable, errno);
        return seen;
    }
    if (size > kMaxLockFileSize) {
        notALock(seen, LockProblem::TooBig);
        return seen;
    }
    const std::optional<LockInfo> info = parseLock(text);
    if (!info) {
        // An empty file under a flock is a lock being written (QLockFile writes after flock).
        if (text.empty() && ::flock(seen.fd.get(), LOCK_SH | LOCK_NB) != 0) {
            seen.problem.code = LockProblem::InUse;
            return seen;
        }
        notALock(seen, LockProblem::Unparsable);
        return seen;
    }
    seen.problem.pid = info->pid;
    seen.problem.program = info->program.empty() ? programOf(info->pid) : info->program;
    if (seen.problem.program.empty())
        seen.problem.program =
            shownName(firstLineOf(("/proc/" + std::to_string(info->pid) + "/comm").c_str()));
    // Another host's process cannot be looked for here.
    if (!info->host.empty() && info->host != hostName()) {
        seen.problem.code = LockProblem::OtherHost;
        seen.problem.host = info->host;
        return seen;
    }
    // A pid now another program's is gone too. So is one of ours without its flock: its pid
    // has gone since to another process of that name, or to one this user cannot see (a
    // killed gateway, pids reused). Other programs' locks may have no flock.
    const std::string now = programOf(info->pid);
    if (running(info->pid) && (info->program.empty() || now.empty() || now == info->program) &&
        !(ourProgram(info->program) && flockFree(seen.fd.get()))) {
        seen.problem.code = LockProblem::InUse;
        return seen;
    }
    seen.stale = true;
    seen.problem.code = LockProblem::DeadHolder;
    seen.problem.program = info->program;
    return seen;
}

// Why this user may not remove `file` from its folder; 0 when it may.

} // namespace ht2207k::serial
