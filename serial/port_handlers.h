#pragma once

#include "core/console_state.h"

namespace ht2207k::serial {

class SerialLink;

// Combo1 entry chosen: closes the port, takes the COM number from the list position and
// opens it; failures are swallowed, only "no entry selected" is reported.
void portSelected(core::ConsoleState& state, core::ConsoleView& view, SerialLink& link);
// Combo2 entry chosen: takes the baud rate and reapplies the line settings.
void baudSelected(core::ConsoleState& state, core::ConsoleView& view, SerialLink& link);
// "打开串口": (re)opens the port; any failure shows red and one message.
void openPort(core::ConsoleState& state, core::ConsoleView& view, SerialLink& link);
// "关闭串口": red light, port closed.
void closePort(core::ConsoleView& view, SerialLink& link);

} // namespace ht2207k::serial
