#pragma once

#include <chrono>

namespace ht2207k::line {

// The line is stopped through a descriptor that becomes readable when the program is asked to
// finish (the self-pipe of its signal handler), so every wait of the master can poll() it
// next to the port. -1 stands for a line that nothing stops.

// Whether the stop descriptor is readable now.
bool stopAsked(int stopFd);

enum class Wait { Ready, Deadline, Stop };

// Waits for `events` (POLLIN, POLLOUT) on `fd` until `deadline`, or for a stop, which the same
// poll() looks at: a stop comes before an fd that is ready. A failed poll() counts as ready,
// for the read or write that follows to report the failure.
Wait waitReady(int fd, short events, std::chrono::steady_clock::time_point deadline, int stopFd);

// Sleeps until `deadline` or a stop; true when the time came, false on a stop.
bool waitUntil(std::chrono::steady_clock::time_point deadline, int stopFd);

} // namespace ht2207k::line
