#pragma once

#include "core/console_state.h"

namespace ht2207k::serial {
class SerialLink;
}

namespace ht2207k::core {

// "读地址": asks station 250, which the sensor answers with its own address in byte 0.
void readAddress(ConsoleState& state, ConsoleView& view, serial::SerialLink& link);
// "执行" (hidden): writes the new address txtSetID(1) to register 0B00 of station txtSetID(0).
void changeAddress(ConsoleState& state, ConsoleView& view, serial::SerialLink& link);

} // namespace ht2207k::core
