#pragma once

#include "console_state.h"

class SerialLink;

// "单次" and every permitted poll tick: validates the MODBUS fields, counts the cycle, and
// sends the read request with the typed station, function, start address and count.
void readData(ConsoleState& state, ConsoleView& view, SerialLink& link);
