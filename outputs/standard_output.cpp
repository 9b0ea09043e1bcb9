#include "outputs/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ht2207k::outputs {

namespace {

bool g_lost = false;

// Reported once: a watch whose output is gone would otherwise say so at every reading.
void lost(int cause) {
    if (!g_lost)
        std::fprintf(stderr, "ht2207k-cli: cannot write to standard output: %s\n",
                     std::strerror(cause));
    g_lost = true;
}

} // namespace

bool writeOut(std::string_view text) {
    errno = 0;
    const bool whole = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (whole && std::fflush(stdout) == 0)
        return true;
    // A short write without an error is still a loss; EIO names it best.
    lost(errno != 0 ? errno : EIO);
    return false;
}

bool outputLost() {
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        lost(errno != 0 ? errno : EIO);
    return g_lost;
}

} // namespace ht2207k::outputs
