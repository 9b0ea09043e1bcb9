#pragma once

#include "core/console_state.h"

namespace ht2207k::serial {
class SerialLink;
}

namespace ht2207k::core {

// "循环": restarts the counts, checks the interval and starts the poll timer.
void startPolling(ConsoleState& state, ConsoleView& view);
// "停止": stops the poll timer; counts and PollOK stay.
void stopPolling(ConsoleView& view);
// One expiry of the poll timer.
void pollTick(ConsoleState& state, ConsoleView& view, serial::SerialLink& link);

} // namespace ht2207k::core
