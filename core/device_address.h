#pragma once

#include "console_state.h"

class SerialLink;

// "读地址": asks station 250, which the sensor answers with its own address in byte 0.
void readAddress(ConsoleState& state, ConsoleView& view, SerialLink& link);
// "执行" (hidden): writes the new address txtSetID(1) to register 0B00 of station txtSetID(0).
void changeAddress(ConsoleState& state, ConsoleView& view, SerialLink& link);
