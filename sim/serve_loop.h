#pragma once

#include "sim/options.h"
#include "sim/serial_line.h"

namespace ht2207k::sim {

// Answers requests on the line until a byte arrives on `stopFd` (written by the signal
// handler), the line is lost, or --vanish-after is reached. Returns the exit status.
int serveLine(SerialLine& line, const Options& options, int stopFd);

} // namespace ht2207k::sim
