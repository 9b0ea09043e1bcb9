/*
 * Checks that faults injected into simulated replies occur in the configured shares and can be
 * repeated from a seed. run() collects the decisions for a thousand replies, and
 * applyReplyFaults() then carries a decision out on a fresh copy of one valid reply. Deciding is
 * separate from applying, so some tests compare only decisions while others inspect the resulting
 * bytes.
 */
#include "sim/faults.h"
#include "sim/rtu_slave.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ht2207k::modbus;
using namespace ht2207k::sim;

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// These 15 bytes end in a matching CRC. The corruption test relies on that, since a reply that was
// invalid from the start would pass it untouched.
const Bytes kReply{0x01, 0x03, 0x0A, 0x09, 0xC4, 0x17, 0x70, 0x00,
                   0x0A, 0xFF, 0xF6, 0x25, 0x80, 0xF4, 0x66};
constexpr std::uint64_t kSeed = 42;
constexpr int kReplies = 1000;

std::vector<ReplyFaults> run(std::uint64_t seed, const FaultOptions& options) {
    // One state serves the whole run, so two runs compare reply by reply only because each starts
    // from a new state.
    FaultState state = makeFaultState(seed);
    std::vector<ReplyFaults> out;
    for (int i = 0; i < kReplies; ++i)
        out.push_back(decideReplyFaults(state, options, kReply.size()));
    return out;
}

bool same(const ReplyFaults& a, const ReplyFaults& b) {
    return a.drop == b.drop && a.crcFlip == b.crcFlip && a.keep == b.keep && a.delay == b.delay;
}

TEST(Faults, NoneByDefault) {
    for (const ReplyFaults& f : run(kSeed, {})) {
        Bytes reply = kReply;
        applyReplyFaults(reply, f);
        ASSERT_EQ(reply, kReply);
        ASSERT_EQ(f.delay, 0ms);
    }
}

TEST(Faults, EveryReplyWhenTheShareIsOne) {
    FaultOptions all;
    // With both shares at 1, each reply must come out as an unaltered prefix of 1 to 14 bytes.
    // lateShare keeps its default, which has to delay each reply.
    all.corruptShare = all.truncateShare = 1;
    all.lateBy = 250ms;
    for (const ReplyFaults& f : run(kSeed, all)) {
        Bytes reply = kReply;
        applyReplyFaults(reply, f);
        ASSERT_FALSE(reply.empty());
        ASSERT_LT(reply.size(), kReply.size());
        ASSERT_TRUE(std::equal(reply.begin(), reply.end(), kReply.begin())) << "cut, not changed";
        ASSERT_EQ(f.delay, 250ms);
    }
    FaultOptions corrupt;
    corrupt.corruptShare = 1;
    for (const ReplyFaults& f : run(kSeed, corrupt)) {
        Bytes reply = kReply;
        applyReplyFaults(reply, f);
        ASSERT_EQ(reply.size(), kReply.size());
        ASSERT_FALSE(hasValidCrc(reply));
    }
    FaultOptions drop;
    drop.dropShare = 1;
    for (const ReplyFaults& f : run(kSeed, drop)) {
        Bytes reply = kReply;
        applyReplyFaults(reply, f);
        ASSERT_TRUE(reply.empty());
    }
}

TEST(Faults, ShareOfRepliesFollowsTheOptionAndTheSeed) {
    FaultOptions some;
    some.dropShare = 0.25;
    some.lateBy = 100ms;
    some.lateShare = 0.5;
    const std::vector<ReplyFaults> a = run(kSeed, some);
    const auto dropped = std::count_if(a.begin(), a.end(), [](auto& f) { return f.drop; });
    const auto late = std::count_if(a.begin(), a.end(), [](auto& f) { return f.delay > 0ms; });
    // Of 1000 replies, 200 to 300 may be dropped and 450 to 550 may be late.
    EXPECT_NEAR(dropped, kReplies / 4, kReplies / 20);
    EXPECT_NEAR(late, kReplies / 2, kReplies / 20);

    const std::vector<ReplyFaults> again = run(kSeed, some);
    EXPECT_TRUE(std::equal(a.begin(), a.end(), again.begin(), same)) << "same seed, same run";
    const std::vector<ReplyFaults> other = run(kSeed + 1, some);
    EXPECT_FALSE(std::equal(a.begin(), a.end(), other.begin(), same));
}

TEST(Faults, SwitchingOneFaultOnLeavesTheOthersChoices) {
    FaultOptions dropOnly;
    dropOnly.dropShare = 0.3;
    FaultOptions dropAndCut = dropOnly;
    dropAndCut.truncateShare = 0.5;
    const std::vector<ReplyFaults> a = run(kSeed, dropOnly);
    const std::vector<ReplyFaults> b = run(kSeed, dropAndCut);
    // Truncation must not disturb the draws that decide drops: one extra draw from a shared
    // sequence would shift the choices for later replies.
    for (int i = 0; i < kReplies; ++i)
        ASSERT_EQ(a[i].drop, b[i].drop) << "reply " << i;
}

TEST(Faults, GarbageBurstsAreShortAndRepeatable) {
    FaultState s1 = makeFaultState(kSeed);
    FaultState s2 = makeFaultState(kSeed);
    for (int i = 0; i < 100; ++i) {
        const Bytes burst = garbageBurst(s1);
        ASSERT_GE(burst.size(), 1u);
        ASSERT_LE(burst.size(), 64u);
        ASSERT_EQ(burst, garbageBurst(s2));
    }
}

} // namespace
