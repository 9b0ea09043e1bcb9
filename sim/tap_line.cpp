#include "sim/tap_line.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace ht2207k::sim {

namespace {

// Hands the reader up to `count` ready bytes; stops where the pseudo-terminal is full.
void writeReady(TapLine& tap, std::size_t count) {
    std::uint8_t chunk[4096];
    while (count > 0) {
        const std::size_t n = std::min(count, sizeof chunk);
        for (std::size_t i = 0; i < n; ++i)
            chunk[i] = tap.bus.ready[i].byte;
        const ssize_t written = write(tap.pty.fd.get(), chunk, n);
        if (written <= 0)
            return; // full (or gone): the bytes wait, and past the buffer the bus's are dropped
        delivered(tap.bus, static_cast<std::size_t>(written));
        count -= static_cast<std::size_t>(written);
        if (static_cast<std::size_t>(written) < n)
            return;
    }
}

void discardInput(const TapLine& tap) {
    std::uint8_t buffer[4096];
    // Bounded, so a reader writing without pause cannot keep the loop here.
    for (int i = 0; i < 16; ++i)
        if (read(tap.pty.fd.get(), buffer, sizeof buffer) < static_cast<ssize_t>(sizeof buffer))
            return;
}

} // namespace

std::optional<TapLine> openTap(int baud, std::chrono::milliseconds batch, std::string& error) {
    std::optional<SerialLine> pty = openPseudoTerminal(baud, error);
    if (!pty)
        return std::nullopt;
    return TapLine{std::move(*pty), makeBusTap(batch, BusTap::Clock::now())};
}

short tapEvents(const TapLine& tap, BusTap::Clock::time_point now) {
    return static_cast<short>(POLLIN | (deliverable(tap.bus, now) > 0 ? POLLOUT : 0));
}

void serveTap(TapLine& tap, short revents, BusTap::Clock::time_point now) {
    if ((revents & POLLIN) != 0)
        discardInput(tap);
    advanceTap(tap.bus, now);
    writeReady(tap, deliverable(tap.bus, now));
}

void finishTap(TapLine& tap, std::chrono::milliseconds wait) {
    advanceTap(tap.bus, BusTap::Clock::now());
    const auto deadline = BusTap::Clock::now() + wait;
    writeReady(tap, tap.bus.ready.size());
    while (!tap.bus.ready.empty() && BusTap::Clock::now() < deadline) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - BusTap::Clock::now());
        pollfd p{tap.pty.fd.get(), POLLOUT, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        writeReady(tap, tap.bus.ready.size());
    }
    tap.bus.dropped += tap.bus.ready.size();
    tap.bus.ready.clear();
    if (wait.count() > 0)
        waitDrained(tap.pty, std::max(std::chrono::milliseconds{0},
                                      std::chrono::ceil<std::chrono::milliseconds>(
                                          deadline - BusTap::Clock::now())));
}

} // namespace ht2207k::sim
