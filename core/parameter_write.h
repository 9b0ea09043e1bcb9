#pragma once

#include "console_state.h"

class SerialLink;

constexpr int kParameterButtons = 6; // cmdSet(0..5); rows 3..5 are hidden

// "设置" of row n: writes txtValue(n + 2) to register 0A00 + 2n with function 06.
void writeParameter(ConsoleState& state, ConsoleView& view, SerialLink& link, int n);
