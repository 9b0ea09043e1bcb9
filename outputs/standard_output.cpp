#include "outputs/standard_output.h"

#include "outputs/output_event.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace ht2207k::outputs {

namespace {

bool g_lost = false;

// Reported once: a watch whose output is gone would otherwise say so at every reading.
void lost(int cause) {
    if (!g_lost) {
        OutputEvent event;
        event.kind = OutputEvent::StandardOutputLost;
        event.error = cause;
        notice(event);
    }
    g_lost = true;
}

} // namespace

bool writeOut(std::string_view text) {
    // Straight to the descriptor, in one write where it takes it all (a watch's cycle), not
    // in the C library's buffer-sized pieces; whatever that buffer holds goes first.
    errno = 0;
    bool whole = std::fflush(stdout) == 0;
    for (std::size_t done = 0; whole && done < text.size();) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        whole = n > 0;
        done += whole ? std::size_t(n) : 0;
    }
    if (whole)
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
