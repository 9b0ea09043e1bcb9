#pragma once

#include <optional>
#include <termios.h>

namespace ht2207k::serial {

// A line rate in baud and its termios code, both ways; nullopt for a rate termios has no
// code for (or a code no rate of ours).
std::optional<speed_t> termiosSpeed(int baud);
std::optional<int> baudOfSpeed(speed_t speed);

} // namespace ht2207k::serial
