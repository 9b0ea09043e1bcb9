#pragma once

#include "sim/options.h"
#include "sim/serial_line.h"
#include "sim/tap_line.h"

namespace ht2207k::sim {

// Answers requests on the line until a byte arrives on `stopFd` (written by the signal
// handler), the line is lost, or --vanish-after is reached. Returns the exit status. With a
// tap, every byte the line carries also goes to the tap's reader, and the tap is finished.
int serveLine(SerialLine& line, const Options& options, int stopFd, TapLine* tap = nullptr);

} // namespace ht2207k::sim
