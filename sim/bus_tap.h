#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>

namespace ht2207k::sim {

// What a second adapter listening on the bus reads: every byte the bus carries, in the order
// it carries them. The bytes wait here until the reader takes them; a reader that is slow or
// absent never holds up the bus, it loses bytes instead. Time is passed in, so the rules can
// be tested without a line.
struct BusTap {
    using Clock = std::chrono::steady_clock;
    struct TimedByte {
        Clock::time_point at;
        std::uint8_t byte;
    };
    std::chrono::milliseconds batch{0};  // 0: each byte as soon as it is on the bus
    Clock::time_point epoch{};           // a batch leaves at each epoch + k * batch
    std::deque<TimedByte> scheduled;     // on the bus later (line time), in time order
    std::deque<TimedByte> ready;         // on the bus, not yet taken by the reader
    Clock::time_point requestWireFree{}; // line time: when the master's last byte is complete
    std::uint64_t dropped = 0;           // bytes lost to a full buffer
};

// Bytes held for the reader, scheduled or ready, before the bus's bytes are dropped.
constexpr std::size_t kTapBuffer = 64 * 1024;

BusTap makeBusTap(std::chrono::milliseconds batch, BusTap::Clock::time_point epoch);

// The bus carries `bytes` from `start`: with a baud rate each is complete a character time
// after the one before, the first one character time after `start`; with 0, all at `start`.
// Bytes beyond the buffer are dropped and counted.
void tapBytes(BusTap& tap, std::span<const std::uint8_t> bytes, BusTap::Clock::time_point start,
              int baud = 0);

// The master's bytes as read at `now`. With a baud rate they are paced as the wire carries
// them: none is complete before its time, nor before the master's previous bytes.
void tapRequestBytes(BusTap& tap, std::span<const std::uint8_t> bytes,
                     BusTap::Clock::time_point now, int baud = 0);

// Moves what the bus has carried by `now` to the bytes ready for the reader.
void advanceTap(BusTap& tap, BusTap::Clock::time_point now);

// How many of the ready bytes, from the front, may go to the reader at `now`: all of them
// without batching; with batching those gathered up to the last batch time, as an adapter's
// latency timer sends what it holds, cutting across frames.
std::size_t deliverable(const BusTap& tap, BusTap::Clock::time_point now);

// The reader took the first `count` ready bytes.
void delivered(BusTap& tap, std::size_t count);

// When the tap next has work, for the serve loop's wait; nothing when it waits for the
// reader to take what is due (or has nothing to do).
std::optional<BusTap::Clock::time_point> tapDeadline(const BusTap& tap,
                                                     BusTap::Clock::time_point now);

} // namespace ht2207k::sim
