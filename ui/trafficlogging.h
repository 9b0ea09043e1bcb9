#pragma once

#include "console_state.h"
#include "trafficlog.h"

#include <cstdint>
#include <optional>
#include <vector>

class ConsoleDispatcher;
class LoggedLink;

// The values of a block's RX line: txtValue(0) to txtValue(4) as the window shows them after
// the reply handler, when it decoded the block as a read (read data pending and the byte
// count received); none otherwise.
std::optional<ShownValues> shownValues(const ConsoleState& state, const ConsoleView& view,
                                       const std::vector<std::uint8_t>& block);

// Writes each block the console takes into the log once the reply handler has shown it.
void logRepliesAsShown(ConsoleDispatcher& console, const ConsoleView& view, LoggedLink& link);
