#include "cli/stop_signal.h"

#include "outputs/wait_source.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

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

bool waitForStopOrDeadline(std::chrono::steady_clock::time_point deadline,
                           std::span<outputs::WaitSource* const> sources) {
    return !stopRequested() && outputs::serveUntil(deadline, sources, {}, stopFd()) &&
           !stopRequested();
}

} // namespace ht2207k::cli
