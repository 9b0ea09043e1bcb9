#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace ht2207k::sim {

// What the line carries when several sensors send at once. RS-485 drivers that fight are
// modelled as a wired-AND line: a bit reads 0 when any driver sends 0. The replies start
// together, so byte n of the line is the AND of every reply's byte n, and past the end of the
// shorter replies the longer ones alone. Identical replies add up to themselves. Replies
// that differ give a garbled frame; should it still end in a valid CRC by chance, the last
// bit is flipped, so a master never takes a collision for one sensor's answer.
std::vector<std::uint8_t> collide(std::span<const std::vector<std::uint8_t>> replies);

} // namespace ht2207k::sim
