#pragma once

#include "core/console_state.h"

namespace ht2207k::serial {
class SerialLink;
}

namespace ht2207k::core {

// Runs once when the window has been created: defaults, baud list, link set-up, and the
// selections of 9600 and COM1, which run the selection handlers and open the port.
void startup(ConsoleState& state, ConsoleView& view, serial::SerialLink& link);

} // namespace ht2207k::core
