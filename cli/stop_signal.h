#pragma once

#include "outputs/wait_source.h"

#include <chrono>
#include <span>

namespace ht2207k::cli {

// SIGINT (Ctrl-C), SIGTERM and SIGHUP (a closed terminal or ssh session) as a request to
// finish: the handler only notes the signal and wakes whoever waits on stopFd().
void catchStopSignals();
bool stopRequested();
// How many stop signals came so far: a second Ctrl-C may cut a restore short.
int stopCount();
// The signal that asked to stop, or 0.
int stopSignalNumber();
// 130 after SIGINT, 143 after SIGTERM or SIGHUP (treated alike), as a shell reports them.
int stopExitStatus();
// "SIGINT", "SIGTERM", "SIGHUP".
const char* stopSignalName();

// Readable whenever a stop signal has come; for poll() next to a serial line.
int stopFd();

// Sleeps until `deadline` or a stop signal, with no wake-up in between but those `sources`
// ask for, each served as it becomes ready or due; true when the time came, false on a stop.
bool waitForStopOrDeadline(std::chrono::steady_clock::time_point deadline,
                           std::span<outputs::WaitSource* const> sources = {});

// Forgets the stops so far (the restore after a first Ctrl-C waits on a second one).
void clearStops();

} // namespace ht2207k::cli
