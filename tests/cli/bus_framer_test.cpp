// The frames of a bus heard without speaking: split by content and CRC however the adapter
// batches the bytes, garbage kept to itself, replies paired with their requests.

#include "line/bus_framer.h"
#include "modbus/crc16.h"
#include "modbus/frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace ht2207k::line;
using namespace ht2207k::modbus;
using namespace std::chrono_literals;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes read03(std::uint8_t address, std::uint16_t start, std::uint16_t count) {
    const Frame f = buildFrame(address, kFnReadHolding, start, count);
    return {f.begin(), f.end()};
}

Bytes write06(std::uint8_t address, std::uint16_t reg, std::uint16_t value) {
    const Frame f = buildFrame(address, kFnWriteSingle, reg, value);
    return {f.begin(), f.end()};
}

Bytes reply03(std::uint8_t address, const std::vector<std::uint16_t>& words) {
    Bytes b{address, kFnReadHolding, static_cast<std::uint8_t>(2 * words.size())};
    for (std::uint16_t w : words) {
        b.push_back(static_cast<std::uint8_t>(w >> 8));
        b.push_back(static_cast<std::uint8_t>(w & 0xFF));
    }
    appendCrc(b);
    return b;
}

Bytes refusal(std::uint8_t address, std::uint8_t function, std::uint8_t code) {
    Bytes b{address, static_cast<std::uint8_t>(function | kExceptionBit), code};
    appendCrc(b);
    return b;
}

Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

Bytes cut(Bytes b, std::size_t missing) {
    b.resize(b.size() - missing);
    return b;
}

const std::vector<std::uint16_t> kFiveWords{0x09C4, 0x1770, 0x000A, 0xFFF6, 0x2580};

const char* kindName(BusFrameKind k) {
    switch (k) {
    case BusFrameKind::Request:
        return "Request";
    case BusFrameKind::Reply:
        return "Reply";
    case BusFrameKind::Exception:
        return "Exception";
    case BusFrameKind::Garbage:
        return "Garbage";
    }
    return "?";
}

// A frame's content, without the times that depend on the batches.
std::string content(const BusFrame& f) {
    std::ostringstream s;
    s << '#' << f.number << ' ' << kindName(f.kind) << " a" << int{f.address} << " f"
      << int{f.function} << " start" << f.start << " count" << f.count << " reg" << f.registerNumber
      << " value" << f.value << " code" << int{f.exceptionCode} << " crc" << f.crcOk << " words";
    for (std::uint16_t w : f.words)
        s << ' ' << w;
    s << " answers" << (f.answers ? std::to_string(*f.answers) : "-") << " unanswered"
      << (f.unanswered ? std::to_string(*f.unanswered) : "-") << " bytes";
    for (std::uint8_t b : f.bytes)
        s << ' ' << int{b};
    return s.str();
}

std::vector<std::string> contents(const std::vector<BusFrame>& frames) {
    std::vector<std::string> out;
    for (const BusFrame& f : frames)
        out.push_back(content(f));
    return out;
}

std::vector<BusFrameKind> kinds(const std::vector<BusFrame>& frames) {
    std::vector<BusFrameKind> out;
    for (const BusFrame& f : frames)
        out.push_back(f.kind);
    return out;
}

const BusClock::time_point kStart = BusClock::time_point{} + 1h;
// One character at 9600 baud, 11 bits, in whole nanoseconds (not above the framer's).
constexpr BusClock::duration kCharacter = 1145800ns;

// The stream in batches of `size` bytes, each arriving as its last byte ends, one after
// another without silence; 0 is the whole stream at once.
std::vector<BusFrame> framedInBatches(const Bytes& stream, std::size_t size,
                                      BusFramerSettings settings = {9600, 0ns}) {
    BusFramer framer(settings);
    std::vector<BusFrame> out;
    if (size == 0)
        size = stream.size();
    for (std::size_t at = 0; at < stream.size(); at += size) {
        const std::size_t n = std::min(size, stream.size() - at);
        framer.feed({stream.data() + at, n}, kStart + static_cast<long>(at + n) * kCharacter, out);
        EXPECT_LE(framer.pendingBytes(), kLargestRtuFrame);
    }
    framer.finish(out);
    return out;
}

// Every byte comes out in exactly one frame, in order.
Bytes rejoined(const std::vector<BusFrame>& frames) {
    Bytes all;
    for (const BusFrame& f : frames)
        all.insert(all.end(), f.bytes.begin(), f.bytes.end());
    return all;
}

// Exchanges of every kind, a run of garbage and a cut reply between them.
Bytes mixedStream() {
    return joined({read03(1, 0, 5), reply03(1, kFiveWords), write06(1, 0x000A, 100),
                   write06(1, 0x000A, 100), read03(2, 0, 5), refusal(2, kFnReadHolding, 2),
                   Bytes{0xFF, 0x00, 0x13, 0x37}, read03(7, 2, 1), cut(reply03(7, {0x0102}), 2),
                   write06(7, 0x000B, 3), refusal(7, kFnWriteSingle, 3), read03(1, 0, 125)});
}

TEST(BusFramer, ExchangesComeOutAsTheirFramesWithTheirFields) {
    const Bytes stream = mixedStream();
    BusFramer framer({9600, 0ns});
    std::vector<BusFrame> frames = framer.feed(stream, kStart);
    framer.finish(frames);

    using K = BusFrameKind;
    ASSERT_EQ(kinds(frames), (std::vector<K>{K::Request, K::Reply, K::Request, K::Reply, K::Request,
                                             K::Exception, K::Garbage, K::Request, K::Garbage,
                                             K::Request, K::Exception, K::Request}));
    EXPECT_EQ(rejoined(frames), stream);
    EXPECT_EQ(frames[0].start, 0);
    EXPECT_EQ(frames[0].count, 5);
    EXPECT_EQ(frames[1].words, kFiveWords);
    EXPECT_EQ(frames[1].answers, 0u);
    EXPECT_EQ(frames[2].registerNumber, 0x000A);
    EXPECT_EQ(frames[2].value, 100);
    EXPECT_EQ(frames[3].answers, 2u);
    EXPECT_EQ(frames[3].value, 100);
    EXPECT_EQ(frames[5].exceptionCode, 2);
    EXPECT_EQ(frames[5].function, 0x83);
    EXPECT_EQ(frames[5].answers, 4u);
    EXPECT_EQ(frames[6].bytes, (Bytes{0xFF, 0x00, 0x13, 0x37}));
    EXPECT_EQ(frames[7].start, 2);
    EXPECT_EQ(frames[7].count, 1);
    EXPECT_EQ(frames[8].bytes, cut(reply03(7, {0x0102}), 2));
    EXPECT_EQ(frames[9].unanswered, 7u);
    EXPECT_EQ(frames[10].answers, 9u);
    EXPECT_EQ(frames[10].exceptionCode, 3);
    EXPECT_EQ(frames[11].count, 125);
    EXPECT_EQ(framer.awaitingReply(), 11u);
    for (const BusFrame& f : frames)
        EXPECT_EQ(f.crcOk, f.kind != K::Garbage) << content(f);
}

// A reply or refusal answers the waiting request only when its address and function are the
// request's.
TEST(BusFramer, AReplyAnswersOnlyTheRequestOfItsAddressAndFunction) {
    const std::vector<BusFrame> frames =
        framedInBatches(joined({read03(1, 0, 5), reply03(2, kFiveWords),
                                refusal(1, kFnWriteSingle, 1), refusal(1, kFnReadHolding, 2)}),
                        0);
    using K = BusFrameKind;
    ASSERT_EQ(kinds(frames), (std::vector<K>{K::Request, K::Reply, K::Exception, K::Exception}));
    EXPECT_FALSE(frames[1].answers);
    EXPECT_FALSE(frames[2].answers);
    EXPECT_EQ(frames[3].answers, 0u);
}

// However the adapter batches the bytes, the same frames come out.
TEST(BusFramer, SameFramesWhateverTheBatches) {
    const Bytes stream = mixedStream();
    const std::vector<std::string> whole = contents(framedInBatches(stream, 0));
    for (std::size_t size : {1, 3, 7, 16, 62})
        EXPECT_EQ(contents(framedInBatches(stream, size)), whole) << "batches of " << size;

    // Cut in two at every byte boundary.
    for (std::size_t at = 1; at < stream.size(); ++at) {
        BusFramer framer({9600, 0ns});
        std::vector<BusFrame> out;
        framer.feed({stream.data(), at}, kStart + static_cast<long>(at) * kCharacter, out);
        framer.feed({stream.data() + at, stream.size() - at},
                    kStart + static_cast<long>(stream.size()) * kCharacter, out);
        framer.finish(out);
        EXPECT_EQ(contents(out), whole) << "cut at byte " << at;
    }
}

Bytes ffFlood() {
    return Bytes(700, 0xFF);
}

Bytes randomFlood() {
    std::mt19937 random(2207);
    Bytes b(1000);
    for (std::uint8_t& x : b)
        x = static_cast<std::uint8_t>(random());
    return b;
}

// Address 1, function 03 and a byte count of 250 at every third byte: shapes that wait for
// the longest reply there is before they can be refused.
Bytes longShapesFlood() {
    Bytes b;
    for (int i = 0; i < 300; ++i)
        b.insert(b.end(), {0x01, 0x03, 0xFA});
    return b;
}

// A byte count of 254, 127 registers, more than an RTU frame has room for: refused at once,
// not waited for while the next frame comes in behind it.
Bytes tooLongShapeFlood() {
    Bytes b{0x01, 0x03, 0xFE};
    b.resize(252, 0x00);
    return b;
}

struct FloodCase {
    const char* name;
    Bytes (*flood)();
};

void PrintTo(const FloodCase& c, std::ostream* os) {
    *os << c.name;
}

class FloodBetweenFrames : public testing::TestWithParam<FloodCase> {};

TEST_P(FloodBetweenFrames, IsGarbageAndTheNextFrameIsFound) {
    const Bytes flood = GetParam().flood();
    const Bytes stream = joined({read03(1, 0, 5), flood, read03(1, 0, 5), reply03(1, kFiveWords)});
    for (std::size_t size : {0, 16}) {
        const std::vector<BusFrame> frames = framedInBatches(stream, size);
        ASSERT_GE(frames.size(), 4u);
        EXPECT_EQ(frames.front().kind, BusFrameKind::Request);
        // One garbage frame for the run, in pieces no longer than the largest frame.
        const std::vector<BusFrame> garbage(frames.begin() + 1, frames.end() - 2);
        EXPECT_EQ(garbage.size(), (flood.size() + kLargestRtuFrame - 1) / kLargestRtuFrame);
        for (const BusFrame& g : garbage) {
            EXPECT_EQ(g.kind, BusFrameKind::Garbage);
            EXPECT_LE(g.bytes.size(), kLargestRtuFrame);
        }
        EXPECT_EQ(rejoined(garbage), flood);
        const BusFrame& request = frames[frames.size() - 2];
        const BusFrame& reply = frames.back();
        EXPECT_EQ(request.kind, BusFrameKind::Request);
        EXPECT_EQ(request.bytes, read03(1, 0, 5));
        EXPECT_EQ(request.unanswered, 0u);
        EXPECT_EQ(reply.kind, BusFrameKind::Reply);
        EXPECT_EQ(reply.words, kFiveWords);
        EXPECT_EQ(reply.answers, request.number);
    }
}

INSTANTIATE_TEST_SUITE_P(Floods, FloodBetweenFrames,
                         testing::Values(FloodCase{"ff", ffFlood}, FloodCase{"random", randomFlood},
                                         FloodCase{"long_shapes", longShapesFlood},
                                         FloodCase{"too_long_shape", tooLongShapeFlood}),
                         [](const auto& info) { return std::string(info.param.name); });

// A reply that lost its last bytes, then the master's next request: the bytes of the cut
// reply are garbage and the request is found, whether a silence came between or not.
TEST(BusFramer, CutReplyIsGarbageAndTheRequestAfterItIsFound) {
    for (std::size_t missing : {1, 2, 4, 9}) {
        for (BusClock::duration silence : {0ms, 100ms}) {
            SCOPED_TRACE("missing " + std::to_string(missing) + ", silence " +
                         std::to_string(silence.count()));
            const Bytes request = read03(1, 0, 5);
            const Bytes cutReply = cut(reply03(1, kFiveWords), missing);
            const Bytes rest = joined({request, reply03(1, kFiveWords)});
            BusFramer framer({9600, 0ns});
            std::vector<BusFrame> frames;
            framer.feed(request, kStart + 8 * kCharacter, frames);
            framer.feed(cutReply, kStart + 100ms, frames);
            framer.feed(rest, kStart + 100ms + silence + 23 * kCharacter, frames);
            framer.finish(frames);

            using K = BusFrameKind;
            ASSERT_EQ(kinds(frames),
                      (std::vector<K>{K::Request, K::Garbage, K::Request, K::Reply}));
            EXPECT_EQ(frames[1].bytes, cutReply);
            EXPECT_EQ(frames[2].unanswered, 0u);
            EXPECT_EQ(frames[3].answers, 2u);
            EXPECT_EQ(frames[3].words, kFiveWords);
        }
    }
}

// An 06 frame is a request or the echo of one: the request before it tells.
TEST(BusFramer, EightBytesOf06AreAnEchoOnlyAfterTheSameRequest) {
    const Bytes write = write06(3, 0x000A, 0xFF9C);
    struct Case {
        const char* before;
        Bytes bytes;
        BusFrameKind kind;
        std::optional<std::uint64_t> answers;
        std::optional<std::uint64_t> unanswered;
    };
    const std::vector<Case> cases{
        {"nothing", {}, BusFrameKind::Request, std::nullopt, std::nullopt},
        {"the same write", write, BusFrameKind::Reply, 0, std::nullopt},
        {"a write of another value", write06(3, 0x000A, 5), BusFrameKind::Request, std::nullopt, 0},
        {"a write to another sensor", write06(4, 0x000A, 0xFF9C), BusFrameKind::Request,
         std::nullopt, 0},
        {"an 03 request of the same length", read03(3, 0x000A, 1), BusFrameKind::Request,
         std::nullopt, 0},
        {"the same write and its echo", joined({write, write}), BusFrameKind::Request, std::nullopt,
         std::nullopt},
        {"a broadcast of the same write", write06(0, 0x000A, 0xFF9C), BusFrameKind::Request,
         std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::vector<BusFrame> frames = framedInBatches(joined({c.bytes, write}), 0);
        ASSERT_FALSE(frames.empty()) << c.before;
        const BusFrame& last = frames.back();
        EXPECT_EQ(last.bytes, write) << c.before;
        EXPECT_EQ(last.kind, c.kind) << c.before;
        EXPECT_EQ(last.answers, c.answers) << c.before;
        EXPECT_EQ(last.unanswered, c.unanswered) << c.before;
        EXPECT_EQ(last.registerNumber, 0x000A) << c.before;
        EXPECT_EQ(last.value, 0xFF9C) << c.before;
    }
}

// Eight bytes that are both a good 03 request and, in their first seven, a good reply of one
// register: found by search, as a line's noise may make them.
Bytes requestAndReplyAtOnce(std::uint8_t address) {
    for (int data = 0; data <= 0xFFFF; ++data) {
        Bytes reply = reply03(address, {static_cast<std::uint16_t>(data)});
        const std::uint16_t crc = crc16Modbus({reply.data(), 6});
        if ((crc & 0xFF) != reply[6])
            continue;
        reply.push_back(static_cast<std::uint8_t>(crc >> 8));
        return reply;
    }
    return {};
}

TEST(BusFramer, TheReplyTheRequestAsksForWinsOverAnotherShape) {
    const Bytes both = requestAndReplyAtOnce(5);
    ASSERT_EQ(both.size(), 8u);
    ASSERT_TRUE(hasValidCrc(both));
    ASSERT_TRUE(hasValidCrc({both.data(), 7}));
    using K = BusFrameKind;

    // After a read of one register of station 5 its reply is 7 bytes.
    const std::vector<BusFrame> asked =
        framedInBatches(joined({read03(5, 0, 1), both, read03(6, 0, 1)}), 0);
    ASSERT_EQ(kinds(asked), (std::vector<K>{K::Request, K::Reply, K::Garbage, K::Request}));
    EXPECT_EQ(asked[1].bytes, Bytes(both.begin(), both.begin() + 7));
    EXPECT_EQ(asked[1].answers, 0u);
    EXPECT_EQ(asked[2].bytes, Bytes{both[7]});

    // With no such read before them the eight bytes are a request.
    const std::vector<BusFrame> unasked =
        framedInBatches(joined({read03(4, 0, 1), both, read03(6, 0, 1)}), 0);
    ASSERT_EQ(kinds(unasked), (std::vector<K>{K::Request, K::Request, K::Request}));
    EXPECT_EQ(unasked[1].bytes, both);
}

// A good frame followed by zero bytes has a good CRC at any length: the master's retry and
// a line held low after it are no reply of the length asked for, whose byte count they lack.
TEST(BusFramer, ARetryAndZerosAfterItAreNoReply) {
    const Bytes request = read03(1, 0, 5);
    const Bytes zeros(readReplyLength(5) - request.size(), 0x00);
    ASSERT_TRUE(hasValidCrc(joined({request, zeros})));
    const std::vector<BusFrame> frames = framedInBatches(joined({request, request, zeros}), 0);
    using K = BusFrameKind;
    ASSERT_EQ(kinds(frames), (std::vector<K>{K::Request, K::Request, K::Garbage}));
    EXPECT_EQ(frames[1].unanswered, 0u);
    EXPECT_EQ(frames[2].bytes, zeros);
}

// Random exchanges, some damaged, in random batches: nothing but garbage has a bad CRC,
// every byte comes out once, the bytes held stay within bounds, and the batches change
// nothing.
TEST(BusFramer, NoFrameButGarbageHasABadCrc) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 random(seed);
        const auto pick = [&](int n) { return static_cast<int>(random() % n); };
        Bytes stream;
        for (int i = 0; i < 400; ++i) {
            const auto address = static_cast<std::uint8_t>(1 + pick(3));
            Bytes piece;
            switch (pick(5)) {
            case 0:
                piece = read03(address, 0, static_cast<std::uint16_t>(1 + pick(125)));
                break;
            case 1: {
                std::vector<std::uint16_t> words(1 + pick(125));
                for (std::uint16_t& w : words)
                    w = static_cast<std::uint16_t>(random());
                piece = reply03(address, words);
                break;
            }
            case 2:
                piece = write06(address, static_cast<std::uint16_t>(pick(16)),
                                static_cast<std::uint16_t>(random()));
                break;
            case 3:
                piece = refusal(address, pick(2) ? kFnReadHolding : kFnWriteSingle, 2);
                break;
            default:
                piece.resize(1 + pick(20));
                for (std::uint8_t& b : piece)
                    b = static_cast<std::uint8_t>(random());
            }
            if (pick(8) == 0)
                piece[pick(static_cast<int>(piece.size()))] ^= 0x10;
            if (pick(8) == 0)
                piece.resize(1 + pick(static_cast<int>(piece.size())));
            stream.insert(stream.end(), piece.begin(), piece.end());
        }

        BusFramer framer({9600, 0ns});
        std::vector<BusFrame> frames;
        for (std::size_t at = 0; at < stream.size();) {
            const std::size_t n = std::min<std::size_t>(1 + pick(64), stream.size() - at);
            framer.feed({stream.data() + at, n}, kStart + static_cast<long>(at + n) * kCharacter,
                        frames);
            at += n;
            ASSERT_LE(framer.pendingBytes(), kLargestRtuFrame);
            ASSERT_LE(framer.heldBytes(), 2 * kLargestRtuFrame);
        }
        framer.finish(frames);
        EXPECT_EQ(framer.heldBytes(), 0u);

        EXPECT_EQ(rejoined(frames), stream) << "seed " << seed;
        for (const BusFrame& f : frames) {
            EXPECT_LE(f.bytes.size(), kLargestRtuFrame);
            if (f.kind != BusFrameKind::Garbage) {
                EXPECT_TRUE(f.crcOk) << "seed " << seed << ": " << content(f);
                EXPECT_TRUE(hasValidCrc(f.bytes)) << "seed " << seed << ": " << content(f);
            }
        }
        EXPECT_EQ(contents(frames), contents(framedInBatches(stream, 0))) << "seed " << seed;
    }
}

// A silence the batches' times show, beyond the adapter's latency, ends what was begun and
// is the gap of the frame after it; the time between a request's batch and its reply's is
// the response time.
TEST(BusFramer, BatchTimesGiveGapsResponseTimesAndEndBrokenFrames) {
    const Bytes request = read03(1, 0, 5);
    const Bytes reply = reply03(1, kFiveWords);
    {
        BusFramer framer; // 9600 baud, 16 ms latency
        std::vector<BusFrame> frames;
        framer.feed(request, kStart, frames);
        framer.feed(reply, kStart + 40ms, frames);
        framer.feed(joined({request, reply}), kStart + 1s, frames);
        ASSERT_EQ(frames.size(), 4u);
        EXPECT_EQ(frames[0].time, kStart);
        EXPECT_FALSE(frames[0].gap);
        EXPECT_EQ(frames[1].time, kStart + 40ms);
        EXPECT_EQ(frames[1].responseTime, 40ms);
        // 40 ms less the reply's 15 characters less the latency.
        ASSERT_TRUE(frames[1].gap);
        using Milliseconds = std::chrono::duration<double, std::milli>;
        EXPECT_NEAR(Milliseconds(*frames[1].gap).count(), 40.0 - 15 * 11000.0 / 9600 - 16.0, 0.01);
        EXPECT_TRUE(frames[2].gap);
        EXPECT_EQ(frames[2].time, kStart + 1s);
        // In one batch: no silence and no response time to be seen.
        EXPECT_EQ(frames[3].answers, 2u);
        EXPECT_FALSE(frames[3].responseTime);
        EXPECT_FALSE(frames[3].gap);
    }

    // Five bytes of a request, then three 16 ms later: within the latency they are one frame,
    // beyond it two broken ones.
    using K = BusFrameKind;
    for (auto [latency, expected] : {std::pair{16ms, std::vector<K>{K::Request}},
                                     std::pair{0ms, std::vector<K>{K::Garbage, K::Garbage}}}) {
        BusFramer framer({9600, latency});
        std::vector<BusFrame> frames;
        framer.feed({request.data(), 5}, kStart, frames);
        framer.feed({request.data() + 5, 3}, kStart + 16ms, frames);
        framer.finish(frames);
        EXPECT_EQ(kinds(frames), expected) << "latency " << latency.count() << " ms";
    }

    // Idle: what waits comes out once the silence is long enough, not before.
    BusFramer framer({9600, 0ns});
    std::vector<BusFrame> frames;
    framer.feed({request.data(), 5}, kStart, frames);
    framer.idle(kStart + 2ms, frames);
    EXPECT_TRUE(frames.empty());
    EXPECT_EQ(framer.heldBytes(), 5u);
    framer.idle(kStart + 5ms, frames);
    ASSERT_EQ(kinds(frames), std::vector<K>{K::Garbage});
    EXPECT_EQ(framer.heldBytes(), 0u);
}

} // namespace
