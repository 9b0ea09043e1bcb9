/*
 * Decides which faults hit a reply and applies them to its bytes, in two steps so that the
 * decision can be made from the length alone. Each kind of fault draws from its own seeded stream,
 * so changing one share leaves the others' pattern as it was.
 */
#include "sim/faults.h"

namespace ht2207k::sim {

namespace {

enum Stream : std::uint64_t { kDrop = 11, kCorrupt, kTruncate, kLate, kFlood };

constexpr std::size_t kMaxBurst = 64;

bool chosen(SeededRandom& rng, double share) {
    // Drawn whatever the share, so a stream's n-th draw always belongs to the n-th reply.
    return nextUnit(rng) < share;
}

} // namespace

FaultState makeFaultState(std::uint64_t seed) {
    return {seededRandom(seed, kDrop), seededRandom(seed, kCorrupt), seededRandom(seed, kTruncate),
            seededRandom(seed, kLate), seededRandom(seed, kFlood)};
}

ReplyFaults decideReplyFaults(FaultState& state, const FaultOptions& options,
                              std::size_t replyLength) {
    ReplyFaults faults;
    faults.keep = replyLength;
    faults.drop = chosen(state.drop, options.dropShare);
    // Drawn even when the reply stays intact, to keep the stream in step; it starts at 1 because
    // XOR with 0 would change nothing.
    const auto flip = static_cast<std::uint8_t>(nextInRange(state.corrupt, 1, 255));
    if (chosen(state.corrupt, options.corruptShare))
        faults.crcFlip = flip;
    // A reply of 8 bytes keeps 1 to 7. One of a single byte cannot be shortened, but the draw is
    // still made.
    const std::size_t cut = nextInRange(state.truncate, 1, replyLength > 1 ? replyLength - 1 : 1);
    if (chosen(state.truncate, options.truncateShare) && replyLength > 1)
        faults.keep = cut;
    if (chosen(state.late, options.lateShare))
        faults.delay = options.lateBy;
    return faults;
}

void applyReplyFaults(std::vector<std::uint8_t>& reply, const ReplyFaults& faults) {
    if (faults.drop) {
        reply.clear();
        return;
    }
    // Done before the cut, so the flip hits the full reply's last byte; when the reply is also
    // truncated, that byte is gone.
    if (!reply.empty())
        reply.back() ^= faults.crcFlip;
    if (faults.keep < reply.size())
        reply.resize(faults.keep);
}

std::vector<std::uint8_t> garbageBurst(FaultState& state) {
    // The length comes from the same stream as the bytes, so each burst shifts where the next one
    // starts.
    std::vector<std::uint8_t> burst(nextInRange(state.flood, 1, kMaxBurst));
    for (std::uint8_t& b : burst)
        b = static_cast<std::uint8_t>(nextBits(state.flood));
    return burst;
}

} // namespace ht2207k::sim
