#pragma once

#include "options.h"
#include "serial_line.h"

// Answers requests on the line until a byte arrives on `stopFd` (written by the signal
// handler), the line is lost, or --vanish-after is reached. Returns the exit status.
int serveLine(SerialLine& line, const Options& options, int stopFd);
