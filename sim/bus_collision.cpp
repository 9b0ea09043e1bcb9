/*
 * Merges simultaneous replies into the one frame a master would read, byte by byte, then makes
 * sure that differing replies do not pass the CRC check.
 */
#include "sim/bus_collision.h"

#include "sim/rtu_slave.h"

#include <algorithm>

namespace ht2207k::sim {

using namespace modbus;

std::vector<std::uint8_t> collide(std::span<const std::vector<std::uint8_t>> replies) {
    if (replies.empty())
        return {};
    std::size_t length = 0;
    for (const std::vector<std::uint8_t>& reply : replies)
        length = std::max(length, reply.size());
    // 0xFF leaves the other operand of an AND unchanged: 0x03 and 0x05 give 0x01, while a byte
    // only one reply has stays itself.
    std::vector<std::uint8_t> line(length, 0xFF);
    for (const std::vector<std::uint8_t>& reply : replies)
        for (std::size_t i = 0; i < reply.size(); ++i)
            line[i] &= reply[i];
    const bool allSame = std::ranges::all_of(
        replies, [&](const std::vector<std::uint8_t>& reply) { return reply == replies[0]; });
    if (!allSame && hasValidCrc(line))
        line.back() ^= 0x01;
    return line;
}

} // namespace ht2207k::sim
