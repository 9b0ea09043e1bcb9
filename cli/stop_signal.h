#pragma once

#include <chrono>

namespace ht2207k::cli {

// Ctrl-C (SIGINT) and SIGTERM as a request to finish normally, for watch.
void catchStopSignals();
bool stopRequested();

// Waits until `until`, or less when a stop is requested; true when the time came.
bool waitUnlessStopped(std::chrono::steady_clock::time_point until);

} // namespace ht2207k::cli
