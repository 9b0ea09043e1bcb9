#pragma once

#include "core/console_state.h"

namespace ht2207k::serial {
class SerialLink;
}

namespace ht2207k::core {

// "单次" and every permitted poll tick: validates the MODBUS fields, counts the cycle, and
// sends the read request with the typed station, function, start address and count.
void readData(ConsoleState& state, ConsoleView& view, serial::SerialLink& link);

} // namespace ht2207k::core
