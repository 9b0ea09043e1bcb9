#pragma once

#include "console_state.h"

class SerialLink;

// Runs on every notification of the link: counts it, shows the received bytes in hex and
// decodes them according to OpMode. Never fails.
void handleReply(ConsoleState& state, ConsoleView& view, SerialLink& link);
