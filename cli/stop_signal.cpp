#include "cli/stop_signal.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <thread>

namespace ht2207k::cli {

namespace {

std::atomic<bool> g_stop{false};
constexpr auto kSlice = std::chrono::milliseconds(20); // how soon a stop is noticed

extern "C" void onStopSignal(int) {
    g_stop.store(true);
}

} // namespace

void catchStopSignals() {
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
}

bool stopRequested() {
    return g_stop.load();
}

bool waitUnlessStopped(std::chrono::steady_clock::time_point until) {
    while (!stopRequested()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= until)
            return true;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(until - now, kSlice));
    }
    return false;
}

} // namespace ht2207k::cli
