/*
 * Turns a steady-clock deadline into poll() and ppoll() calls that a readable stop descriptor can
 * cut short. Each pass works out the time left from the deadline again, so a signal that
 * interrupts the call does not stretch the wait. The stop descriptor is only looked at, not read,
 * so reporting a stop does not consume it.
 */
#include "line/stop_wait.h"

#include <cerrno>
#include <poll.h>
#include <time.h>

namespace ht2207k::line {

bool stopAsked(int stopFd) {
    if (stopFd < 0)
        return false;
    pollfd pfd{stopFd, POLLIN, 0};
    return poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLIN) != 0;
}

Wait waitReady(int fd, short events, std::chrono::steady_clock::time_point deadline, int stopFd) {
    for (;;) {
        const auto left = deadline - std::chrono::steady_clock::now();
        // Checked before any poll: with a deadline already past, an fd that is ready still gives
        // Deadline.
        if (left <= std::chrono::steady_clock::duration::zero())
            return stopAsked(stopFd) ? Wait::Stop : Wait::Deadline;
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        // 1.5 s is 1500000000 ns, hence 1 s and 500000000 ns; tv_nsec must stay below one second.
        const timespec timeout{static_cast<time_t>(ns / 1000000000),
                               static_cast<long>(ns % 1000000000)};
        pollfd fds[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
        const int n = ppoll(fds, fds[1].fd >= 0 ? 2 : 1, &timeout, nullptr);
        if (n > 0 && fds[1].fd >= 0 && (fds[1].revents & POLLIN) != 0)
            return Wait::Stop;
        if (n < 0 && errno != EINTR)
            return stopAsked(stopFd) ? Wait::Stop : Wait::Ready;
        // POLLERR and POLLHUP arrive unasked and count too, so the caller's read or write meets
        // the error.
        if (n > 0 && fds[0].revents != 0)
            return Wait::Ready;
    }
}

bool waitUntil(std::chrono::steady_clock::time_point deadline, int stopFd) {
    for (;;) {
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return true;
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        const timespec timeout{static_cast<time_t>(ns / 1000000000),
                               static_cast<long>(ns % 1000000000)};
        // With no stop descriptor the count passed is 0 and ppoll() is a plain sleep.
        pollfd pfd{stopFd, POLLIN, 0};
        // One sleep to the deadline; only a stop (or the deadline) ends it.
        const int n = ppoll(&pfd, stopFd >= 0 ? 1 : 0, &timeout, nullptr);
        if (n > 0 && (pfd.revents & POLLIN) != 0)
            return false;
        if (n < 0 && errno != EINTR)
            return !stopAsked(stopFd);
    }
}

} // namespace ht2207k::line
