#pragma once

#include <chrono>

namespace ht2207k::cli {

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

} // namespace ht2207k::cli
