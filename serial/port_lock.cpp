#include "serial/port_lock.h"

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace ht2207k::serial {

namespace {

// Qt SerialPort's lock folders, in its order; the first readable one that holds the file
// already or is writable takes it.
constexpr std::array kLockFolders{"/var/lock", "/etc/locks", "/var/spool/locks",  "/var/spool/uucp",
                                  "/tmp",      "/var/tmp",   "/var/lock/lockdev", "/run/lock"};

struct LockInfo {
    long pid = 0;
    std::string program;
    std::string host;
};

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

// The program's name as Qt's lock file gives it: the executable's file name.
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

std::string machineId() {
    std::string id = firstLineOf("/var/lib/dbus/machine-id");
    return id.empty() ? firstLineOf("/etc/machine-id") : id;
}

std::string lockContents() {
    const long pid = ::getpid();
    return std::to_string(pid) + "\n" + programOf(pid) + "\n" + hostName() + "\n" + machineId() +
           "\n" + firstLineOf("/proc/sys/kernel/random/boot_id") + "\n";
}

std::optional<LockInfo> readLock(const std::string& path) {
    std::ifstream in(path);
    if (!in)
        return std::nullopt;
    LockInfo info;
    std::string pid;
    std::getline(in, pid);
    std::getline(in, info.program);
    std::getline(in, info.host);
    // Other tools write the pid alone, padded with blanks.
    char* end = nullptr;
    info.pid = std::strtol(pid.c_str(), &end, 10);
    return info;
}

bool running(long pid) {
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// Whether the lock's process is gone: dead, or its pid now another program's. A lock from
// another host cannot be judged and holds.
bool stale(const LockInfo& info) {
    if (!info.host.empty() && info.host != hostName())
        return false;
    if (!running(info.pid))
        return true;
    const std::string now = programOf(info.pid);
    return !info.program.empty() && !now.empty() && now != info.program;
}

// Removes a stale lock unless a live process still holds its flock (Qt's and ours).
bool removeStale(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return errno == ENOENT;
    const bool removed = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(path.c_str()) == 0;
    ::close(fd);
    return removed;
}

PortHolder holderOf(const LockInfo& info) {
    PortHolder holder{info.pid, info.program};
    if (holder.program.empty())
        holder.program = programOf(info.pid);
    if (holder.program.empty()) {
        holder.program = firstLineOf(("/proc/" + std::to_string(info.pid) + "/comm").c_str());
    }
    return holder;
}

} // namespace

std::string resolvedDevice(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

std::string portLockPath(const std::string& device) {
    std::string name = device.starts_with("/dev/") ? device.substr(5) : device;
    for (char& c : name)
        if (c == '/')
            c = '_';
    name = "/LCK.." + name;
    std::string temp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    for (const std::string folder : kLockFolders) {
        struct stat node {};
        const std::string file = folder + name;
        if (::access(folder.c_str(), R_OK) == 0 &&
            (::stat(file.c_str(), &node) == 0 || ::access(folder.c_str(), W_OK) == 0))
            return file;
    }
    while (temp.size() > 1 && temp.ends_with('/'))
        temp.pop_back();
    return temp + name;
}

std::optional<PortHolder> portHolder(const std::string& path) {
    const std::optional<LockInfo> info = readLock(portLockPath(resolvedDevice(path)));
    if (!info || stale(*info))
        return std::nullopt;
    return holderOf(*info);
}

std::string holderText(const PortHolder& holder) {
    const std::string pid = "pid " + std::to_string(holder.pid);
    return holder.program.empty() ? pid : holder.program + " (" + pid + ")";
}

PortLock::~PortLock() {
    release();
}

void PortLock::release() {
    if (m_fd < 0)
        return;
    ::unlink(m_path.c_str());
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

std::string PortLock::take(const std::string& path, std::optional<PortHolder>* holder) {
    const std::string lockPath = portLockPath(resolvedDevice(path));
    if (m_fd >= 0 && lockPath == m_path)
        return {};
    release();
    if (holder)
        holder->reset();
    // A stale lock removed lets the next round create it; a live one ends the rounds.
    for (int round = 0; round < 3; ++round) {
        const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                ::close(fd);
                continue;
            }
            const std::string contents = lockContents();
            if (::write(fd, contents.data(), contents.size()) != ssize_t(contents.size())) {
                const std::string cause = std::strerror(errno ? errno : ENOSPC);
                ::unlink(lockPath.c_str());
                ::close(fd);
                return "cannot write the lock file " + lockPath + ": " + cause;
            }
            m_fd = fd;
            m_path = lockPath;
            return {};
        }
        if (errno != EEXIST)
            return "cannot create the lock file " + lockPath + ": " + std::strerror(errno);
        const std::optional<LockInfo> info = readLock(lockPath);
        if (info && !stale(*info)) {
            if (holder)
                *holder = holderOf(*info);
            return "the port is in use by " + holderText(holderOf(*info)) + " (lock file " +
                   lockPath + ")";
        }
        if (!removeStale(lockPath))
            break;
    }
    const std::optional<LockInfo> info = readLock(lockPath);
    if (info && holder)
        *holder = holderOf(*info);
    return "the port is in use" + (info ? " by " + holderText(holderOf(*info)) : std::string()) +
           " (lock file " + lockPath + ")";
}

bool setExclusive(int fd) {
    return ::ioctl(fd, TIOCEXCL) == 0;
}

} // namespace ht2207k::serial
