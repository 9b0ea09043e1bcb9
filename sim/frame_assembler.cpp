/*
 * Cuts a stream of bytes into frames by silence alone, judged from the times the caller passes in.
 * feedBytes and takeFrame end a frame through the same release, so whichever sees the gap first
 * hands it out and leaves nothing for the other. frameDeadline gives the earliest time at which
 * takeFrame, with the same gap, finds the silence long enough.
 */
#include "sim/frame_assembler.h"

namespace ht2207k::sim {

namespace {

bool silentSince(const FrameAssembler& a, FrameAssembler::Clock::time_point now,
                 std::chrono::microseconds gap) {
    return now - a.lastByte >= gap;
}

std::optional<std::vector<std::uint8_t>> release(FrameAssembler& a) {
    std::optional<std::vector<std::uint8_t>> frame;
    if (!a.overlong && !a.pending.empty())
        frame = std::move(a.pending);
    // Needed after the move too, which leaves the vector in an unspecified state; for an overlong
    // frame this is where its bytes are dropped.
    a.pending.clear();
    a.overlong = false;
    return frame;
}

} // namespace

std::optional<std::vector<std::uint8_t>> feedBytes(FrameAssembler& assembler,
                                                   std::span<const std::uint8_t> bytes,
                                                   FrameAssembler::Clock::time_point now,
                                                   std::chrono::microseconds gap) {
    std::optional<std::vector<std::uint8_t>> done;
    // An empty read must not reach lastByte below, or it would restart the silence.
    if (bytes.empty())
        return done;
    // Tested before the new bytes go in; afterwards two frames would run together.
    if (!assembler.pending.empty() && silentSince(assembler, now, gap))
        done = release(assembler);
    for (std::uint8_t b : bytes) {
        // A line that never falls silent must not grow the buffer without end.
        if (assembler.pending.size() < kMaxRtuFrame)
            assembler.pending.push_back(b);
        else
            assembler.overlong = true;
    }
    assembler.lastByte = now;
    return done;
}

std::optional<std::vector<std::uint8_t>> takeFrame(FrameAssembler& assembler,
                                                   FrameAssembler::Clock::time_point now,
                                                   std::chrono::microseconds gap) {
    if (assembler.pending.empty() || !silentSince(assembler, now, gap))
        return std::nullopt;
    return release(assembler);
}

std::optional<FrameAssembler::Clock::time_point> frameDeadline(const FrameAssembler& assembler,
                                                               std::chrono::microseconds gap) {
    if (assembler.pending.empty())
        return std::nullopt;
    return assembler.lastByte + gap;
}

} // namespace ht2207k::sim
