#include "outputs/wait_source.h"

#include <algorithm>
#include <poll.h>
#include <time.h>
#include <vector>

namespace ht2207k::outputs {

namespace {

using Clock = WaitSource::Clock;

timespec timespecOf(Clock::duration left) {
    const auto ns =
        std::max<long long>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(left).count());
    return {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

// One poll of the stop descriptor and the sources' descriptors, until `wake` at the latest,
// then each source served that is ready or due; true when the stop descriptor is readable.
bool pollOnce(Clock::time_point wake, std::span<WaitSource* const> sources, int stopFd) {
    std::vector<pollfd> fds{{stopFd, POLLIN, 0}};
    std::vector<Clock::time_point> due;
    for (WaitSource* source : sources) {
        const WaitSource::Interest want = source->interest();
        fds.push_back({want.fd, want.events, 0});
        due.push_back(want.due);
        wake = std::min(wake, want.due);
    }
    const timespec timeout = timespecOf(wake - Clock::now());
    if (ppoll(fds.data(), fds.size(), &timeout, nullptr) < 0)
        for (pollfd& p : fds)
            p.revents = 0; // EINTR: a signal; the next round looks again
    const auto now = Clock::now();
    for (std::size_t i = 0; i < sources.size(); ++i)
        if (fds[i + 1].revents != 0 || now >= due[i])
            sources[i]->serve(fds[i + 1].revents);
    return (fds[0].revents & POLLIN) != 0;
}

} // namespace

bool serveUntil(Clock::time_point deadline, std::span<WaitSource* const> sources,
                const std::function<bool()>& done, int stopFd) {
    for (;;) {
        if (done && done())
            return true;
        if (Clock::now() >= deadline)
            return !done;
        if (pollOnce(deadline, sources, stopFd))
            return false;
    }
}

void serveReady(std::span<WaitSource* const> sources) {
    if (!sources.empty())
        pollOnce(Clock::now(), sources, -1);
}

} // namespace ht2207k::outputs
