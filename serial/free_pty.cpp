#include "serial/free_pty.h"

#include "serial/port_lock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace ht2207k::serial {

namespace {

// Few programs hold a vanished pseudo-terminal's lock at once, and never for long.
constexpr int kTries = 16;

bool heldByAnother(const char* slave) {
    const LockProblem::Code code = lockProblem(slave).code;
    return code == LockProblem::InUse || code == LockProblem::OtherHost;
}

} // namespace

int openFreePty(int flags) {
    std::vector<int> passed;
    int fd = -1;
    for (int i = 0; i < kTries && fd < 0; ++i) {
        const int master = ::posix_openpt(flags);
        if (master < 0)
            break;
        const char* slave = nullptr;
        if (::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
            (slave = ::ptsname(master)) == nullptr) {
            const int cause = errno;
            ::close(master);
            errno = cause;
            break;
        }
        // Kept open while the next is made, so the kernel does not hand out this one again.
        if (heldByAnother(slave))
            passed.push_back(master);
        else
            fd = master;
    }
    const int cause = errno;
    for (const int master : passed)
        ::close(master);
    errno = fd < 0 && cause == 0 ? EBUSY : cause;
    return fd;
}

} // namespace ht2207k::serial
