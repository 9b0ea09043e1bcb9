#include "serial/port_access.h"

#ifndef _WIN32
#include "serial/com_numbers.h"
#include "serial/port_lock.h"

#include <cerrno>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ht2207k::serial {

PortAccess portAccess(const std::string& device) {
#ifdef _WIN32
    (void)device;
    return {};
#else
    if (isConsoleDevice(device))
        return {PortAccess::Console, {}, {}, 0, {}};
    struct stat node {};
    if (::stat(device.c_str(), &node) != 0)
        return {errno == EACCES ? PortAccess::NoPermission : PortAccess::Missing, {}, {}, 0, {}};
    if (::access(device.c_str(), R_OK | W_OK) == 0 || errno != EACCES) {
        // Held by another process through the lock file both programs take, or by a file in
        // its place; a program's own port is no obstacle to itself.
        const LockProblem lock = lockProblem(device);
        if (lock.ok() || (lock.code == LockProblem::InUse && lock.pid == ::getpid()))
            return {};
        return {PortAccess::InUse, {}, lock.program, lock.pid, lock};
    }
    const group* owner = ::getgrgid(node.st_gid);
    return {PortAccess::NoPermission,
            owner ? std::string(owner->gr_name) : std::to_string(node.st_gid),
            {},
            0,
            {}};
#endif
}

} // namespace ht2207k::serial
