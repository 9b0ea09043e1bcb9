/*
 * Checks how received bytes are grouped into request frames by the silence between them, and the
 * timing arithmetic behind that. Time is passed in as plain values counted from t0, so the tests
 * do not sleep. feedBytes() adds bytes and may hand back a frame that a silence has already ended,
 * while takeFrame() collects one once its deadline is reached.
 */
#include "sim/frame_assembler.h"
#include "sim/line_timing.h"
#include "sim/rtu_slave.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ht2207k::modbus;
using namespace ht2207k::sim;

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using Clock = FrameAssembler::Clock;

const Bytes kReadFive{0x01, 0x03, 0x00, 0x00, 0x00, 0x05, 0x85, 0xC9};
const std::chrono::microseconds kGap9600 = frameGap(9600);

TEST(LineTiming, FrameGapIsThreeAndAHalfCharactersWithAFloorOnFastLines) {
    // At ten bits a character the gap is 35 bits: 35 / 2400 s is 14583.3 us, rounded up to 14584.
    EXPECT_EQ(frameGap(2400), 14584us);
    EXPECT_EQ(frameGap(9600), 3646us);
    EXPECT_EQ(frameGap(19200), 1823us);
    EXPECT_EQ(frameGap(38400), 1750us);
    EXPECT_EQ(frameGap(115200), 1750us);
    EXPECT_EQ(frameGap(0), frameGap(9600)); // a line of unknown speed counts as 9600
}

TEST(LineTiming, WireTimeCountsTenBitsACharacter) {
    // 23 characters are 230 bits, and 230 / 9600 s is 23958.3 us, with the fraction dropped.
    EXPECT_EQ(wireTime(8 + 15, 9600), 23958us);
    EXPECT_EQ(wireTime(8 + 15, 2400), 95833us);
}

TEST(FrameAssembly, RequestInPiecesBecomesOneFrameAfterTheSilence) {
    FrameAssembler a;
    const Clock::time_point t0{};
    EXPECT_FALSE(feedBytes(a, Bytes{0x01, 0x03}, t0, kGap9600));
    EXPECT_FALSE(feedBytes(a, Bytes{0x00, 0x00, 0x00}, t0 + 1ms, kGap9600));
    EXPECT_FALSE(feedBytes(a, Bytes{0x05, 0x85, 0xC9}, t0 + 3ms, kGap9600));
    EXPECT_EQ(frameDeadline(a, kGap9600), t0 + 3ms + kGap9600);
    EXPECT_FALSE(takeFrame(a, t0 + 3ms + kGap9600 - 1us, kGap9600)) << "bytes may still follow";
    const auto frame = takeFrame(a, t0 + 3ms + kGap9600, kGap9600);
    ASSERT_TRUE(frame);
    EXPECT_EQ(*frame, kReadFive);
    EXPECT_FALSE(takeFrame(a, t0 + 1s, kGap9600)) << "taken once only";
    EXPECT_FALSE(frameDeadline(a, kGap9600));
}

TEST(FrameAssembly, SilenceInsideARequestSplitsItIntoTwoBrokenFrames) {
    FrameAssembler a;
    SensorState sensor;
    const Clock::time_point t0{};
    feedBytes(a, std::span(kReadFive).first(4), t0, kGap9600);
    // The 5 ms pause exceeds the 3.646 ms gap, so this call returns the first four bytes and
    // starts a new frame with its own.
    const auto first = feedBytes(a, std::span(kReadFive).subspan(4), t0 + 5ms, kGap9600);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), 4u);
    const auto second = takeFrame(a, t0 + 5ms + kGap9600, kGap9600);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->size(), 4u);
    // Neither half holds a valid CRC, so neither is answered.
    EXPECT_TRUE(serveRequest(sensor, {}, *first).bytes.empty());
    EXPECT_TRUE(serveRequest(sensor, {}, *second).bytes.empty());
}

TEST(FrameAssembly, EndlessStreamWithoutSilenceIsDiscardedAndTheNextRequestServed) {
    FrameAssembler a;
    const Clock::time_point t0{};
    const Bytes noise(100, 0x55);
    for (int i = 0; i < 50; ++i)
        feedBytes(a, noise, t0 + i * 1ms, kGap9600);
    EXPECT_LE(a.pending.size(), kMaxRtuFrame);
    // The last noise came at 49 ms, so 11 ms of silence ends that frame before these bytes are
    // added.
    EXPECT_FALSE(feedBytes(a, kReadFive, t0 + 60ms, kGap9600)) << "the overlong frame is dropped";
    const auto frame = takeFrame(a, t0 + 70ms, kGap9600);
    ASSERT_TRUE(frame);
    EXPECT_EQ(*frame, kReadFive);
}

} // namespace
