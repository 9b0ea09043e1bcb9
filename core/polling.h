#pragma once

#include "console_state.h"

class SerialLink;

// "循环": restarts the counts, checks the interval and starts the poll timer.
void startPolling(ConsoleState& state, ConsoleView& view);
// "停止": stops the poll timer; counts and PollOK stay.
void stopPolling(ConsoleView& view);
// One expiry of the poll timer.
void pollTick(ConsoleState& state, ConsoleView& view, SerialLink& link);
