#pragma once

#include "core/console_state.h"

namespace ht2207k::serial {
class SerialLink;
}

namespace ht2207k::core {

// Runs on every notification of the link: counts it, shows the received bytes in hex and
// decodes them according to OpMode. Never fails.
void handleReply(ConsoleState& state, ConsoleView& view, serial::SerialLink& link);

} // namespace ht2207k::core
