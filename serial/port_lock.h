#pragma once

#include <optional>
#include <string>

namespace ht2207k::serial {

// One owner per serial port, shared by the window (through Qt SerialPort) and ht2207k-cli: the
// lock file Qt SerialPort writes, "LCK.." and the device's name below /dev with '/' as '_', in
// the first lock folder that can take it, in QLockFile's layout (pid, program, host name,
// machine id, boot id, a line each) and flock()ed while held. The lock is named after the
// device a path resolves to, so two links to one device share it; a lock whose process is
// gone is taken over.

struct PortHolder {
    long pid = 0;
    std::string program; // from the lock file, else from /proc; may be empty
};

// The device `path` resolves to (symlinks followed), or `path` itself when it does not.
std::string resolvedDevice(const std::string& path);

// The lock file for `device` (resolved already), as Qt SerialPort names and places it.
std::string portLockPath(const std::string& device);

// Who holds the lock of the device `path` resolves to; nothing when it is free or stale.
std::optional<PortHolder> portHolder(const std::string& path);

// "ht2207k-cli (pid 4711)".
std::string holderText(const PortHolder& holder);

class PortLock {
public:
    PortLock() = default;
    ~PortLock();
    PortLock(const PortLock&) = delete;
    PortLock& operator=(const PortLock&) = delete;

    // Takes the lock of the device `path` resolves to. Empty on success (also when this lock
    // already holds it); else the cause, and the holder in `holder` when another process
    // holds the port.
    std::string take(const std::string& path, std::optional<PortHolder>* holder = nullptr);
    void release();
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
    std::string m_path;
};

// TIOCEXCL on an open port: no other open of it succeeds (save root's, which the lock stops).
bool setExclusive(int fd);

} // namespace ht2207k::serial
