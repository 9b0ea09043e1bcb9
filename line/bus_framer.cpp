#include "line/bus_framer.h"

#include "modbus/crc16.h"
#include "modbus/frame.h"

#include <algorithm>

namespace ht2207k::line {

namespace {

using modbus::kExceptionBit;
using modbus::kFnReadHolding;
using modbus::kFnWriteSingle;

// A character on an RTU line is 11 bits: start, eight data bits, parity (or a second stop
// bit) and stop.
constexpr double kBitsPerCharacter = 11.0;
// An 03 reply carries 1 to 125 registers.
constexpr std::uint16_t kMostRegisters = 125;

BusClock::duration seconds(double s) {
    return std::chrono::duration_cast<BusClock::duration>(std::chrono::duration<double>(s));
}

// The silence that ends a frame: 3.5 characters, fixed at 1.75 ms above 19200 baud as the
// Modbus serial line guide has it.
BusClock::duration frameEndSilence(int baud) {
    if (baud > 19200)
        return std::chrono::microseconds(1750);
    return seconds(3.5 * kBitsPerCharacter / baud);
}

std::uint16_t wordAt(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

} // namespace

BusFramer::BusFramer(BusFramerSettings settings) : settings_(settings) {
    pending_.reserve(kLargestRtuFrame);
    garbage_.reserve(kLargestRtuFrame);
}

std::optional<std::uint64_t> BusFramer::awaitingReply() const {
    if (!asked_)
        return std::nullopt;
    return asked_->number;
}

// The batch's bytes took their character times on the wire and reached us at most the
// adapter's latency after the last of them; what is left of the time since the batch before
// was silence, if the bytes came one after another.
bool BusFramer::silenceBefore(std::size_t bytes, BusClock::time_point arrived,
                              std::optional<BusClock::duration>& gap) const {
    if (!lastArrival_ || settings_.baud <= 0)
        return false;
    const BusClock::duration silence =
        arrived - *lastArrival_ -
        seconds(static_cast<double>(bytes) * kBitsPerCharacter / settings_.baud) -
        settings_.latency;
    if (silence <= BusClock::duration::zero())
        return false;
    gap = silence;
    return silence > frameEndSilence(settings_.baud);
}

void BusFramer::feed(std::span<const std::uint8_t> bytes, BusClock::time_point arrived,
                     std::vector<BusFrame>& out) {
    if (bytes.empty())
        return;
    std::optional<BusClock::duration> gap;
    if (silenceBefore(bytes.size(), arrived, gap)) {
        // Nothing begun before the silence goes on after it.
        scan(true, out);
        flushGarbage(out);
    }
    lastArrival_ = arrived;
    const std::uint64_t sequence = batchCount_++;
    // Taken in portions that keep the undecided bytes within one frame's length; what a
    // portion leaves undecided is what a whole frame may still need.
    while (!bytes.empty()) {
        if (pending_.size() >= kLargestRtuFrame)
            scan(true, out);
        if (batches_.empty() || batches_.back().sequence != sequence)
            batches_.push_back({pending_.size(), arrived, gap, sequence});
        gap.reset();
        const std::size_t portion = std::min(bytes.size(), kLargestRtuFrame - pending_.size());
        pending_.insert(pending_.end(), bytes.begin(), bytes.begin() + portion);
        bytes = bytes.subspan(portion);
        scan(false, out);
    }
}

std::vector<BusFrame> BusFramer::feed(std::span<const std::uint8_t> bytes,
                                      BusClock::time_point arrived) {
    std::vector<BusFrame> out;
    feed(bytes, arrived, out);
    return out;
}

void BusFramer::idle(BusClock::time_point now, std::vector<BusFrame>& out) {
    if (!lastArrival_ || settings_.baud <= 0 || heldBytes() == 0)
        return;
    if (now - *lastArrival_ - settings_.latency > frameEndSilence(settings_.baud)) {
        scan(true, out);
        flushGarbage(out);
    }
}

void BusFramer::finish(std::vector<BusFrame>& out) {
    scan(true, out);
    flushGarbage(out);
}

// From each position the first shape whose CRC is good makes a frame; a byte that begins
// none is garbage and the search goes on from the next one. Until the bytes have `ended`, a
// shape still short of bytes is waited for.
void BusFramer::scan(bool ended, std::vector<BusFrame>& out) {
    std::size_t at = 0;
    Shape shape;
    while (at < pending_.size()) {
        const Match m = match(at, ended, shape);
        if (m == Match::Wait)
            break;
        if (m == Match::NoFrame) {
            addGarbage(at, out);
            ++at;
            continue;
        }
        flushGarbage(out);
        emit(at, shape, out);
        at += shape.length;
    }
    drop(at);
}

// The shapes tried, in order: the reply the last request asks for, then the others of the
// function code; each only with a good CRC.
BusFramer::Match BusFramer::match(std::size_t at, bool ended, Shape& shape) const {
    const std::size_t available = pending_.size() - at;
    if (available < 2)
        return ended ? Match::NoFrame : Match::Wait;
    const std::uint8_t* bytes = pending_.data() + at;
    const std::uint8_t address = bytes[0];
    const std::uint8_t function = bytes[1];

    std::optional<Match> missing; // set when a shape lacks bytes
    const auto fits = [&](std::size_t length) {
        if (available < length) {
            if (!ended)
                missing = Match::Wait;
            return false;
        }
        return modbus::hasValidCrc({bytes, length});
    };
    const auto found = [&](std::size_t length, BusFrameKind kind) {
        shape = {length, kind};
        return Match::Frame;
    };

    if (function == kFnReadHolding) {
        if (available < 3)
            return ended ? Match::NoFrame : Match::Wait;
        const std::uint8_t byteCount = bytes[2];
        const bool replyShape =
            byteCount % 2 == 0 && byteCount >= 2 && byteCount <= 2 * kMostRegisters;
        const std::size_t replyLength = modbus::kReadReplyOverhead + byteCount;
        const bool predicted = replyShape && asked_ && asked_->function == kFnReadHolding &&
                               asked_->address == address && byteCount == 2 * asked_->count;
        if (predicted) {
            if (fits(replyLength))
                return found(replyLength, BusFrameKind::Reply);
            if (missing)
                return *missing;
        }
        if (fits(modbus::kFrameLength))
            return found(modbus::kFrameLength, BusFrameKind::Request);
        if (missing)
            return *missing;
        if (replyShape && !predicted && fits(replyLength))
            return found(replyLength, BusFrameKind::Reply);
        return missing.value_or(Match::NoFrame);
    }
    if (function == kFnWriteSingle) {
        if (!fits(modbus::kFrameLength))
            return missing.value_or(Match::NoFrame);
        // The echo repeats the request; the same bytes again after the echo are a new request.
        const bool echo = asked_ && asked_->function == kFnWriteSingle &&
                          std::equal(asked_->bytes.begin(), asked_->bytes.end(), bytes);
        return found(modbus::kFrameLength, echo ? BusFrameKind::Reply : BusFrameKind::Request);
    }
    if (function == (kFnReadHolding | kExceptionBit) ||
        function == (kFnWriteSingle | kExceptionBit)) {
        if (fits(modbus::kExceptionReplyLength))
            return found(modbus::kExceptionReplyLength, BusFrameKind::Exception);
        return missing.value_or(Match::NoFrame);
    }
    return Match::NoFrame;
}

const BusFramer::Batch& BusFramer::batchAt(std::size_t at) const {
    const auto after = std::upper_bound(batches_.begin(), batches_.end(), at,
                                        [](std::size_t a, const Batch& b) { return a < b.offset; });
    return *(after - 1);
}

void BusFramer::addGarbage(std::size_t at, std::vector<BusFrame>& out) {
    if (garbage_.empty()) {
        garbageBatch_ = batchAt(at);
        garbageAtBatchStart_ = garbageBatch_.offset == at;
    }
    garbage_.push_back(pending_[at]);
    if (garbage_.size() == kLargestRtuFrame)
        flushGarbage(out);
}

void BusFramer::flushGarbage(std::vector<BusFrame>& out) {
    if (garbage_.empty())
        return;
    BusFrame frame;
    frame.number = frameCount_++;
    frame.kind = BusFrameKind::Garbage;
    frame.bytes.assign(garbage_.begin(), garbage_.end());
    frame.crcOk = modbus::hasValidCrc(frame.bytes);
    frame.time = garbageBatch_.time;
    if (garbageAtBatchStart_)
        frame.gap = garbageBatch_.gap;
    garbage_.clear();
    out.push_back(std::move(frame));
}

void BusFramer::emit(std::size_t at, const Shape& shape, std::vector<BusFrame>& out) {
    const std::uint8_t* bytes = pending_.data() + at;
    BusFrame frame;
    frame.number = frameCount_++;
    frame.kind = shape.kind;
    frame.bytes.assign(bytes, bytes + shape.length);
    frame.address = bytes[0];
    frame.function = bytes[1];
    frame.crcOk = true;
    const Batch& batch = batchAt(at);
    frame.time = batch.time;
    if (batch.offset == at)
        frame.gap = batch.gap;

    if (shape.kind == BusFrameKind::Exception) {
        frame.exceptionCode = bytes[2];
    } else if (frame.function == kFnWriteSingle) {
        frame.registerNumber = wordAt(bytes + 2);
        frame.value = wordAt(bytes + 4);
    } else if (shape.kind == BusFrameKind::Request) {
        frame.start = wordAt(bytes + 2);
        frame.count = wordAt(bytes + 4);
    } else {
        frame.words.reserve(bytes[2] / 2);
        for (std::size_t i = 0; i < bytes[2] / 2u; ++i)
            frame.words.push_back(wordAt(bytes + 3 + 2 * i));
    }
    pair(frame, batch.sequence);
    out.push_back(std::move(frame));
}

// A reply answers the request before it of its address and function; a request that comes
// while another waits leaves that one unanswered. A broadcast (address 0) is never answered.
void BusFramer::pair(BusFrame& frame, std::uint64_t batch) {
    if (frame.kind == BusFrameKind::Request) {
        if (asked_)
            frame.unanswered = asked_->number;
        asked_.reset();
        if (frame.address == 0)
            return;
        Asked asked;
        asked.number = frame.number;
        asked.address = frame.address;
        asked.function = frame.function;
        asked.count = frame.count;
        std::copy_n(frame.bytes.begin(), asked.bytes.size(), asked.bytes.begin());
        asked.time = frame.time;
        asked.batch = batch;
        asked_ = asked;
        return;
    }
    if (!asked_ || asked_->address != frame.address ||
        asked_->function != (frame.function & ~kExceptionBit))
        return;
    frame.answers = asked_->number;
    if (asked_->batch != batch)
        frame.responseTime = frame.time - asked_->time;
    asked_.reset();
}

// Forgets the bytes decided; the batch that holds the first one left stays, without its
// silence, which was before a byte already handed out.
void BusFramer::drop(std::size_t consumed) {
    if (consumed == 0)
        return;
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(consumed));
    if (pending_.empty()) {
        batches_.clear();
        return;
    }
    const auto after = std::upper_bound(batches_.begin(), batches_.end(), consumed,
                                        [](std::size_t c, const Batch& b) { return c < b.offset; });
    batches_.erase(batches_.begin(), after - 1);
    for (Batch& b : batches_) {
        if (b.offset < consumed) {
            b.offset = 0;
            b.gap.reset();
        } else {
            b.offset -= consumed;
        }
    }
}

} // namespace ht2207k::line
