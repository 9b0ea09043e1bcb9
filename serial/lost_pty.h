#pragma once

#include <cstdint>
#include <string>

namespace ht2207k::serial {

// A pseudo-terminal is known by its number only while its owner keeps it: once a line on one
// is lost, the next program that asks for a terminal gets the number. What a port's path led
// to, to tell the lost terminal from a new one behind the same path.
struct PtyTrail {
    std::string pty;      // the /dev/pts/N the path leads to; empty: no pseudo-terminal
    bool viaLink = false; // reached through a symbolic link, the last one's identity below
    std::uint64_t linkDevice = 0;
    std::uint64_t linkInode = 0;
    std::int64_t linkChangeNs = 0;
};

// Where `path` leads, following links without needing their end to exist.
PtyTrail ptyTrail(const std::string& path);

// Whether `now` leads to the pseudo-terminal `lost` led to, through the same link or by its
// own name: a number handed on, not the line's terminal. A link made anew (a simulator
// started again) is a new terminal even where the number is the same.
bool isLostPty(const PtyTrail& lost, const PtyTrail& now);

} // namespace ht2207k::serial
