/*
 * Drives a bus tap with time points the tests choose, so nothing sleeps and each result is exact.
 * Bytes go in with the time the bus carried them, advanceTap makes those due by a given time
 * ready, and deliverable tells how many of them may leave then. The caller reports what it took
 * through delivered, which frees room and lets the next deadline move on.
 */
#include "sim/bus_tap.h"
#include "sim/line_timing.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ht2207k::sim;

namespace {

using namespace std::chrono_literals;
using Clock = BusTap::Clock;
using Bytes = std::vector<std::uint8_t>;

const Clock::time_point kEpoch{1h};

// The ready bytes' values, front first.
Bytes readyBytes(const BusTap& tap) {
    Bytes bytes;
    for (const BusTap::TimedByte& b : tap.ready)
        bytes.push_back(b.byte);
    return bytes;
}

TEST(BusTap, KeepsWhatItsBufferHoldsAndCountsTheBusBytesBeyond) {
    BusTap tap = makeBusTap(0ms, kEpoch);
    const Bytes many(kTapBuffer + 1000, 0x55);
    tapBytes(tap, many, kEpoch);
    tapBytes(tap, Bytes{1, 2, 3}, kEpoch);
    advanceTap(tap, kEpoch);
    EXPECT_EQ(deliverable(tap, kEpoch), kTapBuffer);
    // The first call overfills the buffer by 1000 bytes and the second finds no room for its 3.
    EXPECT_EQ(tap.dropped, 1003u);
    delivered(tap, 10);
    tapBytes(tap, Bytes{4}, kEpoch);
    EXPECT_EQ(tap.dropped, 1003u); // room again, for the bus's next bytes
}

TEST(BusTap, ABatchLeavesAtItsTimeWithWhatTheBusCarriedUntilThen) {
    BusTap tap = makeBusTap(20ms, kEpoch);
    tapBytes(tap, Bytes{1, 2}, kEpoch + 5ms);
    tapBytes(tap, Bytes{3}, kEpoch + 25ms);
    EXPECT_EQ(tapDeadline(tap, kEpoch), kEpoch + 20ms);
    advanceTap(tap, kEpoch + 19ms);
    EXPECT_EQ(deliverable(tap, kEpoch + 19ms), 0u);
    EXPECT_EQ(tapDeadline(tap, kEpoch + 19ms), kEpoch + 20ms);
    advanceTap(tap, kEpoch + 30ms);
    EXPECT_EQ(readyBytes(tap), (Bytes{1, 2, 3}));
    // Batches leave at 20 ms and 40 ms. The bytes of 5 ms go with the first; the one of 25 ms is
    // ready but has missed it.
    EXPECT_EQ(deliverable(tap, kEpoch + 30ms), 2u); // the third waits for the next batch
    delivered(tap, 2);
    EXPECT_EQ(tapDeadline(tap, kEpoch + 30ms), kEpoch + 40ms);
    EXPECT_EQ(deliverable(tap, kEpoch + 40ms), 1u);
}

TEST(BusTap, WithABaudRateTheMastersBytesArePacedAsTheWireCarriesThem) {
    BusTap tap = makeBusTap(0ms, kEpoch);
    tapRequestBytes(tap, Bytes{1, 2}, kEpoch, 9600);
    tapRequestBytes(tap, Bytes{3}, kEpoch, 9600); // read at once, but behind the first two
    const std::vector<Clock::time_point> due{kEpoch + wireTime(1, 9600), kEpoch + wireTime(2, 9600),
                                             kEpoch + wireTime(2, 9600) + wireTime(1, 9600)};
    ASSERT_EQ(tap.scheduled.size(), 3u);
    for (std::size_t i = 0; i < due.size(); ++i)
        EXPECT_EQ(tap.scheduled[i].at, due[i]) << i;
    EXPECT_EQ(tapDeadline(tap, kEpoch), due[0]);
    // One microsecond before the second byte is due, only the first may be ready.
    advanceTap(tap, due[1] - 1us);
    EXPECT_EQ(readyBytes(tap), (Bytes{1}));
}

} // namespace
