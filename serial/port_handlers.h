#pragma once

#include "console_state.h"

class SerialLink;

// Combo1 entry chosen: closes the port, takes the COM number from the list position and
// opens it; failures are swallowed, only "no entry selected" is reported.
void portSelected(ConsoleState& state, ConsoleView& view, SerialLink& link);
// Combo2 entry chosen: takes the baud rate and reapplies the line settings.
void baudSelected(ConsoleState& state, ConsoleView& view, SerialLink& link);
// "打开串口": (re)opens the port; any failure shows red and one message.
void openPort(ConsoleState& state, ConsoleView& view, SerialLink& link);
// "关闭串口": red light, port closed.
void closePort(ConsoleView& view, SerialLink& link);
