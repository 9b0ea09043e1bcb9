#include "trend/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace ht2207k::trend {

namespace {

int g_error = 0;

} // namespace

void checkStandardOutput() {
    if (::fcntl(STDOUT_FILENO, F_GETFD) >= 0)
        return;
    g_error = EBADF;
    // Held by /dev/null, so that no file the program opens becomes its standard output.
    const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (fd >= 0 && fd != STDOUT_FILENO) {
        ::dup2(fd, STDOUT_FILENO);
        ::close(fd);
    }
}

void writeOut(std::string_view text) {
    if (g_error != 0)
        return;
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
        g_error = errno != 0 ? errno : EIO;
}

int outputError() {
    errno = 0;
    if (g_error == 0 && std::fflush(stdout) != 0)
        g_error = errno != 0 ? errno : EIO;
    return g_error;
}

} // namespace ht2207k::trend
