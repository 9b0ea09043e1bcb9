#pragma once

#include "console_state.h"

class SerialLink;

// Runs once when the window has been created: defaults, baud list, link set-up, and the
// selections of 9600 and COM1, which run the selection handlers and open the port.
void startup(ConsoleState& state, ConsoleView& view, SerialLink& link);
