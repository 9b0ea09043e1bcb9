// Any bytes in any batches into the framer of a bus heard without speaking. Every frame but
// garbage has a good CRC and its shape, every byte comes out once and in order, the bytes
// held stay within one frame (two with a run of garbage), and, without silences to go by,
// the batches change no frame.
//
// Input: a settings byte (baud and latency), then batches, each a length byte, a byte of
// time since the one before (hundreds of us; 250 and up: an idle check that many tens of
// ms on instead of a batch) and that many bytes.

#include "fuzz_check.h"
#include "line/bus_framer.h"
#include "modbus/crc16.h"
#include "modbus/frame.h"

#include <array>
#include <vector>

using namespace ht2207k::line;

namespace {

constexpr std::array<int, 5> kBauds{0, 2400, 9600, 19200, 115200};
constexpr std::array<int, 3> kLatencyMs{0, 1, 16};

void checkFrame(const BusFrame& f, std::uint64_t number) {
    const std::vector<std::uint8_t>& b = f.bytes;
    fuzzExpect(f.number == number, "frames not numbered in order", b);
    fuzzExpect(!b.empty() && b.size() <= kLargestRtuFrame, "a frame of no or too many bytes", b);
    fuzzExpect(!f.answers || *f.answers < f.number, "an answer to a later frame", b);
    fuzzExpect(!f.unanswered || *f.unanswered < f.number, "a later frame left unanswered", b);
    if (f.kind == BusFrameKind::Garbage)
        return;
    fuzzExpect(f.crcOk && hasValidCrc(b), "a frame with a bad CRC", b);
    fuzzExpect(f.address == b[0] && f.function == b[1], "address or function not the bytes'", b);
    switch (f.kind) {
    case BusFrameKind::Request:
        fuzzExpect(b.size() == kFrameLength && (b[1] == kFnReadHolding || b[1] == kFnWriteSingle),
                   "a request of another shape", b);
        break;
    case BusFrameKind::Reply:
        if (b[1] == kFnWriteSingle)
            fuzzExpect(b.size() == kEchoLength, "an echo of another length", b);
        else
            fuzzExpect(b[1] == kFnReadHolding && b.size() == kReadReplyOverhead + b[2] &&
                           f.words.size() * 2 == b[2] && !f.words.empty(),
                       "an 03 reply of another shape", b);
        break;
    default:
        fuzzExpect(b.size() == kExceptionReplyLength &&
                       (b[1] == (kFnReadHolding | kExceptionBit) ||
                        b[1] == (kFnWriteSingle | kExceptionBit)) &&
                       f.exceptionCode == b[2],
                   "an exception of another shape", b);
    }
}

bool sameContent(const BusFrame& a, const BusFrame& b) {
    return a.number == b.number && a.kind == b.kind && a.bytes == b.bytes && a.words == b.words &&
           a.start == b.start && a.count == b.count && a.registerNumber == b.registerNumber &&
           a.value == b.value && a.exceptionCode == b.exceptionCode && a.answers == b.answers &&
           a.unanswered == b.unanswered;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const BusFramerSettings settings{kBauds[data[0] % kBauds.size()],
                                     std::chrono::milliseconds(kLatencyMs[data[0] / 8 % 3])};
    BusFramer framer(settings);
    BusFramer unhurried({0, BusClock::duration::zero()}); // the same batches, no silences
    std::vector<BusFrame> frames, unhurriedFrames;
    std::vector<std::uint8_t> fed;

    BusClock::time_point now{};
    std::size_t at = 1;
    while (at + 2 <= size) {
        const std::size_t length = data[at];
        const std::uint8_t time = data[at + 1];
        at += 2;
        if (time >= 250) {
            framer.idle(now + std::chrono::milliseconds(10 * (time - 250)), frames);
            continue;
        }
        now += std::chrono::microseconds(100 * time);
        const std::size_t n = std::min(length, size - at);
        const std::span<const std::uint8_t> batch(data + at, n);
        at += n;
        fed.insert(fed.end(), batch.begin(), batch.end());
        framer.feed(batch, now, frames);
        unhurried.feed(batch, now, unhurriedFrames);
        fuzzExpect(framer.pendingBytes() <= kLargestRtuFrame, "more undecided than a frame", batch);
        fuzzExpect(framer.heldBytes() <= 2 * kLargestRtuFrame, "more held than two frames", batch);
    }
    framer.finish(frames);
    unhurried.finish(unhurriedFrames);
    fuzzExpect(framer.heldBytes() == 0, "bytes held after the end", fed);

    std::vector<std::uint8_t> rejoined;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        checkFrame(frames[i], i);
        rejoined.insert(rejoined.end(), frames[i].bytes.begin(), frames[i].bytes.end());
    }
    fuzzExpect(rejoined == fed, "the frames are not the bytes fed", fed);

    BusFramer whole({0, BusClock::duration::zero()});
    std::vector<BusFrame> wholeFrames = whole.feed(fed, now);
    whole.finish(wholeFrames);
    fuzzExpect(wholeFrames.size() == unhurriedFrames.size() &&
                   std::equal(wholeFrames.begin(), wholeFrames.end(), unhurriedFrames.begin(),
                              sameContent),
               "the batches changed the frames", fed);
    return 0;
}
