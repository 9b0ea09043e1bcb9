#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ht2207k::line {

// The frames of a Modbus RTU bus heard by a listener that sends nothing: the requests of a
// master it does not control and the replies to them. A USB adapter hands the bytes over in
// batches that cut across frames, so the bytes are split by their content and CRC, with the
// batches' times as a hint of silence only.

using BusClock = std::chrono::steady_clock;

enum class BusFrameKind {
    Request,   // 03 or 06 from the master
    Reply,     // an 03 reply or an 06 echo
    Exception, // a slave's refusal of an 03 or 06
    Garbage,   // bytes that make no frame with a good CRC
};

struct BusFrame {
    std::uint64_t number = 0; // counts every frame, garbage too, from 0
    BusFrameKind kind = BusFrameKind::Garbage;
    std::vector<std::uint8_t> bytes; // as they came, CRC included
    std::uint8_t address = 0;
    std::uint8_t function = 0;        // with the exception bit for an exception
    std::uint16_t start = 0;          // 03 request: the first register
    std::uint16_t count = 0;          // 03 request: how many registers
    std::vector<std::uint16_t> words; // 03 reply: the registers' values
    std::uint16_t registerNumber = 0; // 06 request and echo
    std::uint16_t value = 0;          // 06 request and echo
    std::uint8_t exceptionCode = 0;
    bool crcOk = false; // the last two bytes are the CRC of the others
    // The arrival of the batch that held the first byte, and the silence before that batch
    // when the batches' times show one and the frame starts it.
    BusClock::time_point time{};
    std::optional<BusClock::duration> gap;
    // A reply or exception: the request it answers and, when the two came in different
    // batches, the time between those batches.
    std::optional<std::uint64_t> answers;
    std::optional<BusClock::duration> responseTime;
    // A request: the earlier request that got no reply before this one came.
    std::optional<std::uint64_t> unanswered;
};

struct BusFramerSettings {
    // The line's rate, for the character time; 0 or less: the batches' times show no silence.
    int baud = 9600;
    // How long the adapter may hold a byte before handing it over (an FTDI chip's latency
    // timer); a silence is counted only beyond it.
    BusClock::duration latency = std::chrono::milliseconds(16);
};

// The largest RTU frame: the most bytes held undecided before they are resolved, and the
// longest piece of garbage handed out.
constexpr std::size_t kLargestRtuFrame = 256;

class BusFramer {
public:
    explicit BusFramer(BusFramerSettings settings = {});

    // A batch of bytes and the monotonic time it arrived. Appends to `out` the frames that
    // are decided; bytes that might still begin a frame wait for the next batch.
    void feed(std::span<const std::uint8_t> bytes, BusClock::time_point arrived,
              std::vector<BusFrame>& out);
    std::vector<BusFrame> feed(std::span<const std::uint8_t> bytes, BusClock::time_point arrived);

    // No byte has come by `now`: after more than 3.5 character times of silence what waits
    // is decided as it stands.
    void idle(BusClock::time_point now, std::vector<BusFrame>& out);
    // The end of the bytes (the port closed): what waits is decided as it stands.
    void finish(std::vector<BusFrame>& out);

    std::size_t pendingBytes() const { return pending_.size(); } // at most kLargestRtuFrame
    std::size_t heldBytes() const { return pending_.size() + garbage_.size(); }
    // The request still waiting for its reply, by number.
    std::optional<std::uint64_t> awaitingReply() const;

private:
    struct Batch {
        std::size_t offset = 0; // where its bytes begin in pending_
        BusClock::time_point time{};
        std::optional<BusClock::duration> gap;
        std::uint64_t sequence = 0;
    };
    struct Shape {
        std::size_t length = 0;
        BusFrameKind kind = BusFrameKind::Garbage;
    };
    enum class Match { Frame, NoFrame, Wait };
    struct Asked {
        std::uint64_t number = 0;
        std::uint8_t address = 0;
        std::uint8_t function = 0;
        std::uint16_t count = 0;
        std::array<std::uint8_t, 8> bytes{};
        BusClock::time_point time{};
        std::uint64_t batch = 0;
    };

    bool silenceBefore(std::size_t bytes, BusClock::time_point arrived,
                       std::optional<BusClock::duration>& gap) const;
    void scan(bool ended, std::vector<BusFrame>& out);
    Match match(std::size_t at, bool ended, Shape& shape) const;
    const Batch& batchAt(std::size_t at) const;
    void addGarbage(std::size_t at, std::vector<BusFrame>& out);
    void flushGarbage(std::vector<BusFrame>& out);
    void emit(std::size_t at, const Shape& shape, std::vector<BusFrame>& out);
    void pair(BusFrame& frame, std::uint64_t batch);
    void drop(std::size_t consumed);

    BusFramerSettings settings_;
    std::vector<std::uint8_t> pending_; // undecided bytes
    std::vector<Batch> batches_;        // the batches that pending_'s bytes came in
    std::vector<std::uint8_t> garbage_; // the run of garbage not yet handed out
    Batch garbageBatch_;                // where that run began
    bool garbageAtBatchStart_ = false;
    std::optional<Asked> asked_; // the last request, while it waits for its reply
    std::optional<BusClock::time_point> lastArrival_;
    std::uint64_t batchCount_ = 0;
    std::uint64_t frameCount_ = 0;
};

} // namespace ht2207k::line
