#pragma once

#include <chrono>
#include <functional>
#include <span>

namespace ht2207k::outputs {

// Work a program's waits do on the side: a descriptor to watch and a time to be served by.
// The MQTT link is one, so the watch's own waits keep its connection going and no thread
// of its own has to be woken for every message.
class WaitSource {
public:
    using Clock = std::chrono::steady_clock;
    struct Interest {
        int fd = -1;                                      // none
        short events = 0;                                 // POLLIN, POLLOUT
        Clock::time_point due = Clock::time_point::max(); // served then, ready or not
    };

    virtual ~WaitSource() = default;
    // What to watch now; asked before every poll.
    virtual Interest interest() = 0;
    // The descriptor's poll() events, 0 when only its time came.
    virtual void serve(short revents) = 0;
};

// The waits that serve them. `stopFd` becomes readable when the program is asked to finish
// (-1: nothing stops the wait).

// Sleeps until `deadline`, `done` or a stop, serving `sources` as each becomes ready or due
// meanwhile; true when `done` held (or, without one, when the time came).
bool serveUntil(WaitSource::Clock::time_point deadline, std::span<WaitSource* const> sources,
                const std::function<bool()>& done, int stopFd);
// Serves what of `sources` is ready or due now, without waiting: between two requests.
void serveReady(std::span<WaitSource* const> sources);

} // namespace ht2207k::outputs
