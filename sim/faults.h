#pragma once

#include "sim/seeded_random.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ht2207k::sim {

// Misbehaviour on demand, for testing a master against a bad line. Shares are fractions from
// 0 (never) to 1 (every reply). Each fault draws from its own seeded stream, so one seed
// gives the same choices run after run, and switching one fault on leaves the others' alone.
struct FaultOptions {
    double dropShare = 0;     // replies not sent at all
    double corruptShare = 0;  // replies whose CRC is wrong
    double truncateShare = 0; // replies cut short
    std::chrono::milliseconds lateBy{0};
    double lateShare = 1;                    // of the replies, when lateBy is set
    std::chrono::milliseconds floodEvery{0}; // unsolicited garbage burst period; 0 = none
    std::chrono::milliseconds dripEvery{0};  // each reply byte this long after the one before
    long vanishAfter = 0;                    // exit after this many requests; 0 = never
};

struct FaultState {
    SeededRandom drop, corrupt, truncate, late, flood;
};

FaultState makeFaultState(std::uint64_t seed);

// What happens to one reply of the given length.
struct ReplyFaults {
    bool drop = false;
    std::uint8_t crcFlip = 0; // xor into the last CRC byte; non-zero breaks the CRC
    std::size_t keep = 0;     // bytes sent, from the front
    std::chrono::milliseconds delay{0};
};

// Draws the next reply's fate from every fault's stream.
ReplyFaults decideReplyFaults(FaultState& state, const FaultOptions& options,
                              std::size_t replyLength);

// The reply as the faults leave it (CRC broken first, then cut).
void applyReplyFaults(std::vector<std::uint8_t>& reply, const ReplyFaults& faults);

// A burst of 1 to 64 random bytes for the flood.
std::vector<std::uint8_t> garbageBurst(FaultState& state);

} // namespace ht2207k::sim
