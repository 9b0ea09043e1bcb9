#pragma once

#include "serial/lock_problem.h"

#include <string>

namespace ht2207k::serial {

// One owner per serial port, shared by the window (through Qt SerialPort) and ht2207k-cli: the
// lock file Qt SerialPort writes, "LCK.." and the device's name below /dev with '/' as '_', in
// the one lock folder every program searches (/var/lock, that is /run/lock on Debian), in
// QLockFile's layout (pid, program, host name, machine id, boot id, a line each) and flock()ed
// while held. The lock is named after the device a path resolves to, so two links to one
// device share it; a lock whose process is gone is taken over.
//
// Anyone may write the lock folder, so what is found there is read as a stranger's: never
// followed, never waited on, at most kMaxLockFileSize bytes of it.

// The device `path` resolves to (symlinks followed), or `path` itself when it does not.
std::string resolvedDevice(const std::string& path);

// The lock folder: /var/lock as it resolves (Qt SerialPort's first folder, and the one that
// exists on Debian), else /run/lock.
std::string lockFolder();

// The lock file for `device` (resolved already), as Qt SerialPort names and places it.
std::string portLockPath(const std::string& device);

// What stands in the way of locking the device `path` resolves to, without taking the lock.
LockProblem lockProblem(const std::string& path);

// lockProblem(), a stale lock removed first (under its flock, as take() removes it), for the
// window, whose Qt SerialPort takes the lock itself: Qt takes a lock whose pid runs a program
// of the name it names for live, though its flock be free.
LockProblem clearStaleLock(const std::string& path);

class PortLock {
public:
    PortLock() = default;
    ~PortLock();
    PortLock(const PortLock&) = delete;
    PortLock& operator=(const PortLock&) = delete;

    // Takes the lock of the device `path` resolves to; nothing in the way on success (also
    // when this lock already holds it).
    LockProblem take(const std::string& path);
    void release();
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
    std::string m_path;
};

// TIOCEXCL on an open port: no other open of it succeeds (save root's, which the lock stops).
bool setExclusive(int fd);
// TIOCNXCL before the port is closed: a pseudo-terminal keeps the flag past its last close.
void clearExclusive(int fd);

} // namespace ht2207k::serial
