#pragma once

#include "sim/bus_tap.h"
#include "sim/serial_line.h"

#include <chrono>
#include <optional>
#include <poll.h>
#include <string>

namespace ht2207k::sim {

// The tap's pseudo-terminal: what a second adapter on the bus hands its reader. The reader
// only listens: what it writes is read and thrown away, never put on the bus.
struct TapLine {
    SerialLine pty;
    BusTap bus;
};

// A new pseudo-terminal for the tap, raw like the served line; batches, if any, counted from
// now.
std::optional<TapLine> openTap(int baud, std::chrono::milliseconds batch, std::string& error);

// The poll events the tap waits for at `now`: the reader's writes, and room for what is due.
short tapEvents(const TapLine& tap, BusTap::Clock::time_point now);

// Serves what poll reported: throws away the reader's bytes, and hands the reader what the
// bus has carried by `now`, as much as the pseudo-terminal takes without waiting.
void serveTap(TapLine& tap, short revents, BusTap::Clock::time_point now);

// At exit: what the bus has carried goes to the reader without waiting for its batch, then,
// given a `wait`, the reader has that long to take it before the line closes. What is left
// counts as dropped.
void finishTap(TapLine& tap, std::chrono::milliseconds wait);

} // namespace ht2207k::sim
