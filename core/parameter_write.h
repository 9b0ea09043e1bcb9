#pragma once

#include "core/console_state.h"

namespace ht2207k::serial {
class SerialLink;
}

namespace ht2207k::core {

constexpr int kParameterButtons = 6; // cmdSet(0..5); rows 3..5 are hidden

// "设置" of row n: writes txtValue(n + 2) to register 0A00 + 2n with function 06.
void writeParameter(ConsoleState& state, ConsoleView& view, serial::SerialLink& link, int n);

} // namespace ht2207k::core
