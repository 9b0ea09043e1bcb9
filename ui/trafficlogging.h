#pragma once

#include "core/console_state.h"
#include "serial/trafficlog.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace ht2207k::serial {
class LoggedLink;
}

class ConsoleDispatcher;

// The values of a block's RX line: txtValue(0) to txtValue(4) as the window shows them after
// the reply handler, when it decoded the block as a read (read data pending and the byte
// count received); none otherwise.
std::optional<ht2207k::serial::ShownValues> shownValues(const ht2207k::core::ConsoleState& state,
                                                        const ht2207k::core::ConsoleView& view,
                                                        const std::vector<std::uint8_t>& block);

// Writes each block the console takes into the log once the reply handler has shown it.
void logRepliesAsShown(ConsoleDispatcher& console, const ht2207k::core::ConsoleView& view,
                       ht2207k::serial::LoggedLink& link);
