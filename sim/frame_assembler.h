#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ht2207k::sim {

// Gathers the bytes of one RTU request from reads of any size: a frame ends when the line
// has been silent for the frame gap. Time is passed in, so the rule can be tested without a
// line.
struct FrameAssembler {
    using Clock = std::chrono::steady_clock;
    std::vector<std::uint8_t> pending;
    Clock::time_point lastByte{};
    bool overlong = false; // more bytes than any RTU frame holds: the frame is discarded
};

// The largest RTU frame (Modbus over serial line, 2.5.1.1).
constexpr std::size_t kMaxRtuFrame = 256;

// Adds bytes that arrived at `now`. If the line had been silent for `gap` before them, the
// frame gathered until then is complete and is returned; the new bytes start the next one.
std::optional<std::vector<std::uint8_t>> feedBytes(FrameAssembler& assembler,
                                                   std::span<const std::uint8_t> bytes,
                                                   FrameAssembler::Clock::time_point now,
                                                   std::chrono::microseconds gap);

// The frame gathered so far, once the line has been silent for `gap` at `now`; nothing
// while bytes may still follow, or when nothing is pending. An overlong frame is dropped.
std::optional<std::vector<std::uint8_t>> takeFrame(FrameAssembler& assembler,
                                                   FrameAssembler::Clock::time_point now,
                                                   std::chrono::microseconds gap);

// When the pending frame will be complete if nothing more arrives; nothing when idle.
std::optional<FrameAssembler::Clock::time_point> frameDeadline(const FrameAssembler& assembler,
                                                               std::chrono::microseconds gap);

} // namespace ht2207k::sim
