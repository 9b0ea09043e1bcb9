#include "serial/port_lock.h"

#include "serial/lock_file_look.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace ht2207k::serial {

namespace {

std::string machineId() {
    std::string id = firstLineOf("/var/lib/dbus/machine-id");
    return id.empty() ? firstLineOf("/etc/machine-id") : id;
}

std::string lockContents() {
    const long pid = ::getpid();
    return std::to_string(pid) + "\n" + programOf(pid) + "\n" + hostName() + "\n" + machineId() +
           "\n" + firstLineOf("/proc/sys/kernel/random/boot_id") + "\n";
}

// Why this user may not remove `file` from its folder; 0 when it may.
int removalRefusal(const std::string& folder, const std::string& file) {
    if (::access(folder.c_str(), W_OK) != 0)
        return errno;
    struct stat dir {};
    struct stat node {};
    if (::stat(folder.c_str(), &dir) != 0 || ::lstat(file.c_str(), &node) != 0)
        return 0;
    const uid_t me = ::geteuid();
    // The sticky bit of /run/lock: only the file's owner, the folder's and root.
    if ((dir.st_mode & S_ISVTX) && me != 0 && me != node.st_uid && me != dir.st_uid)
        return EPERM;
    return 0;
}

LockProblem folderProblem(const std::string& folder, int error) {
    LockProblem problem;
    problem.code = LockProblem::FolderUnwritable;
    problem.file = folder;
    problem.error = error;
    return problem;
}

bool isFolderError(int error) {
    return error == EROFS || error == EACCES || error == EPERM;
}

bool sameFile(const struct stat& node, dev_t dev, ino_t ino) {
    return node.st_dev == dev && node.st_ino == ino;
}

} // namespace

std::string resolvedDevice(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

std::string lockFolder() {
    char resolved[PATH_MAX];
    return ::realpath("/var/lock", resolved) ? std::string(resolved) : std::string("/run/lock");
}

std::string portLockPath(const std::string& device) {
    std::string name = device.starts_with("/dev/") ? device.substr(5) : device;
    for (char& c : name)
        if (c == '/')
            c = '_';
    return lockFolder() + "/LCK.." + name;
}

LockProblem lockProblem(const std::string& path) {
    const std::string file = portLockPath(resolvedDevice(path));
    const std::string folder = lockFolder();
    Look seen = look(file);
    if (!seen.exists) {
        if (::access(folder.c_str(), W_OK) != 0)
            return folderProblem(folder, errno);
        return {};
    }
    if (!seen.stale)
        return seen.problem;
    if (const int refusal = removalRefusal(folder, file); refusal != 0) {
        if (refusal == EROFS)
            return folderProblem(folder, refusal);
        seen.problem.error = refusal;
        return seen.problem;
    }
    return {};
}

PortLock::~PortLock() {
    release();
}

void PortLock::release() {
    if (m_fd < 0)
        return;
    // Only the file this lock made: whoever took the name since has a lock of its own.
    struct stat mine {};
    struct stat now {};
    if (::fstat(m_fd, &mine) == 0 && ::lstat(m_path.c_str(), &now) == 0 &&
        sameFile(now, mine.st_dev, mine.st_ino))
        ::unlink(m_path.c_str());
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

namespace {

// Writes and flocks a file of its own in the folder and links it to the lock's name, so the
// name never shows a lock without its contents or its flock. Nothing when another process got
// the name first; else what came of it, the descriptor in `fd` on success.
std::optional<LockProblem> createLock(const std::string& folder, const std::string& file,
                                      OwnedFd& fd) {
    std::string temp = folder + "/." + baseName(file) + ".XXXXXX";
    OwnedFd made(::mkostemp(temp.data(), O_CLOEXEC));
    if (made.get() < 0) {
        const int error = errno;
        if (isFolderError(error))
            return folderProblem(folder, error);
        LockProblem problem;
        problem.code = LockProblem::CannotLock;
        problem.file = file;
        problem.error = error;
        return problem;
    }
    LockProblem failed;
    failed.code = LockProblem::CannotLock;
    failed.file = file;
    const std::string contents = lockContents();
    errno = 0;
    if (::fchmod(made.get(), 0644) != 0 || ::flock(made.get(), LOCK_EX | LOCK_NB) != 0 ||
        ::write(made.get(), contents.data(), contents.size()) != ssize_t(contents.size())) {
        failed.error = errno ? errno : ENOSPC;
        ::unlink(temp.c_str());
        return failed;
    }
    const bool linked = ::link(temp.c_str(), file.c_str()) == 0;
    const int error = errno;
    ::unlink(temp.c_str());
    if (!linked) {
        if (error == EEXIST)
            return std::nullopt;
        if (isFolderError(error))
            return folderProblem(folder, error);
        failed.error = error;
        return failed;
    }
    fd = std::move(made);
    LockProblem taken;
    taken.file = file;
    return taken;
}

// Removes the stale lock `seen` judged: under its flock, and only the file judged, as a racer
// may have put its own in place. Nothing when the name is to be judged again; else what holds.
std::optional<LockProblem> removeStale(Look& seen, const std::string& folder,
                                       const std::string& file) {
    LockProblem busy = seen.problem;
    busy.code = LockProblem::InUse;
    // A flock still held is a live holder after all (one in another pid namespace, say).
    if (::flock(seen.fd.get(), LOCK_EX | LOCK_NB) != 0)
        return busy;
    struct stat now {};
    if (::lstat(file.c_str(), &now) != 0 || !sameFile(now, seen.dev, seen.ino))
        return std::nullopt;
    if (::unlink(file.c_str()) != 0) {
        if (errno == EROFS)
            return folderProblem(folder, errno);
        seen.problem.error = errno;
        return seen.problem; // the dead holder's, to be removed by someone who may
    }
    return std::nullopt;
}

} // namespace

LockProblem clearStaleLock(const std::string& path) {
    const std::string file = portLockPath(resolvedDevice(path));
    const std::string folder = lockFolder();
    for (int round = 0; round < 8; ++round) {
        Look seen = look(file);
        if (!seen.stale)
            break;
        if (std::optional<LockProblem> stop = removeStale(seen, folder, file))
            return *stop;
    }
    return lockProblem(path);
}

LockProblem PortLock::take(const std::string& path) {
    const std::string file = portLockPath(resolvedDevice(path));
    if (m_fd >= 0 && file == m_path)
        return {};
    release();
    const std::string folder = lockFolder();
    LockProblem busy;
    busy.code = LockProblem::InUse;
    busy.file = file;
    // Each round ends with the name free, taken or judged; racers for it get a few.
    for (int round = 0; round < 8; ++round) {
        Look seen = look(file);
        if (!seen.exists) {
            OwnedFd fd;
            std::optional<LockProblem> made = createLock(folder, file, fd);
            if (!made)
                continue; // another got the name first: judge its lock
            if (made->ok()) {
                m_fd = fd.release();
                m_path = file;
            }
            return *made;
        }
        if (!seen.stale)
            return seen.problem;
        busy = seen.problem;
        busy.code = LockProblem::InUse;
        if (std::optional<LockProblem> stop = removeStale(seen, folder, file))
            return *stop;
    }
    return busy;
}

bool setExclusive(int fd) {
    return ::ioctl(fd, TIOCEXCL) == 0;
}

void clearExclusive(int fd) {
    if (fd >= 0)
        ::ioctl(fd, TIOCNXCL);
}

} // namespace ht2207k::serial
