#include "cli/stop_signal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace ht2207k::cli {

namespace {

std::atomic<int> g_count{0};
std::atomic<int> g_signal{0};
int g_pipe[2] = {-1, -1}; // the self-pipe: the handler writes, poll() wakes

extern "C" void onStopSignal(int signal) {
    const int saved = errno;
    int none = 0;
    g_signal.compare_exchange_strong(none, signal); // the first one sets the exit status
    g_count.fetch_add(1);
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(g_pipe[1], &byte, 1); // full: already readable
    errno = saved;
}

bool makePipe() {
    if (g_pipe[0] >= 0)
        return true;
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return false;
    }
    return true;
}

} // namespace

void catchStopSignals() {
    if (!makePipe())
        return; // the default action then ends the program, which is a stop too
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

bool stopRequested() {
    return g_count.load() > 0;
}

int stopCount() {
    return g_count.load();
}

int stopSignalNumber() {
    return g_signal.load();
}

int stopExitStatus() {
    return stopSignalNumber() == SIGINT ? 128 + SIGINT : 128 + SIGTERM;
}

const char* stopSignalName() {
    switch (stopSignalNumber()) {
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "SIGTERM";
    }
}

int stopFd() {
    makePipe();
    return g_pipe[0];
}

void clearStops() {
    g_count.store(0);
    char buffer[64];
    while (g_pipe[0] >= 0 && read(g_pipe[0], buffer, sizeof buffer) > 0) {
    }
    // One that came while the pipe was emptied must still wake the next wait.
    if (g_count.load() > 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = write(g_pipe[1], &byte, 1);
    }
}

namespace {

using Clock = std::chrono::steady_clock;

enum class WaitEnd { Deadline, Stop, Done };

timespec timespecOf(Clock::duration left) {
    const auto ns =
        std::max<long long>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(left).count());
    return {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

// One poll of the stop pipe and the sources' descriptors, until `wake` at the latest, then
// each source served that is ready or due.
void pollOnce(Clock::time_point wake, std::span<WaitSource* const> sources, bool withStop) {
    std::vector<pollfd> fds{{withStop ? stopFd() : -1, POLLIN, 0}};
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
}

WaitEnd serveWhileWaiting(Clock::time_point deadline, std::span<WaitSource* const> sources,
                          const std::function<bool()>& done, bool stopEnds) {
    for (;;) {
        if (stopEnds && stopRequested())
            return WaitEnd::Stop;
        if (done && done())
            return WaitEnd::Done;
        if (Clock::now() >= deadline)
            return WaitEnd::Deadline;
        pollOnce(deadline, sources, stopEnds);
    }
}

} // namespace

bool waitForStopOrDeadline(Clock::time_point deadline, std::span<WaitSource* const> sources) {
    return serveWhileWaiting(deadline, sources, {}, true) == WaitEnd::Deadline;
}

void serveReady(std::span<WaitSource* const> sources) {
    if (!sources.empty())
        pollOnce(Clock::now(), sources, false);
}

bool serveUntil(Clock::time_point deadline, std::span<WaitSource* const> sources,
                const std::function<bool()>& done, bool stopEnds) {
    return serveWhileWaiting(deadline, sources, done, stopEnds) == WaitEnd::Done;
}

} // namespace ht2207k::cli
