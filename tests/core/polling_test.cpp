/*
 * Runs the polling cycle from start to stop against a console whose startup has already opened the
 * port. Starting puts both counts back to 1, checks the typed interval and, if it is accepted,
 * sets the timer and grants permission. A permitted tick counts a cycle and sends a read, and
 * handleReply then counts the answer. The tests call the tick themselves instead of waiting for
 * the timer.
 */
#include "core/polling.h"
#include "core/reply_handler.h"
#include "wired_console.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace ht2207k::core;

namespace {

const std::string kIntervalMessage = "你输入的定时时长格式有误，应该为数字，值范围为50-60000!";

// A full answer to the startup read (station 1, five registers from 0).
const FakeLink::Bytes kReadReply{0x01, 0x03, 0x0A, 0x09, 0xC4, 0x17, 0x70, 0x00,
                                 0x0A, 0xFF, 0xF6, 0x25, 0x80, 0xF4, 0x66};

} // namespace

// After startup: COM1 open, polling permitted, timer idle.
class Polling : public testing::Test {
protected:
    void SetUp() override {
        c.started();
        ASSERT_TRUE(c.link.portOpen());
    }
    // The received count is kept twice, as a caption and as RecvCount, so both are set together.
    // The text must be a number, or std::stoi throws.
    void setCounts(const std::string& cycles, const std::string& received) {
        c.view.captions[Label::lblCounter] = cycles;
        c.view.captions[Label::lblErrCounter] = received;
        c.state.RecvCount = std::stoi(received);
    }

    WiredConsole c;
};

TEST_F(Polling, CycleButtonRestartsTheCountsEvenWhenTheIntervalIsRejected) {
    setCounts("40", "38");
    // Permission is taken away first, so the last check shows that a refused interval does not
    // grant it.
    c.state.PollOK = false;
    c.view[TextBox::txtTimerSet] = "10";

    startPolling(c.state, c.view);

    EXPECT_EQ(c.view.caption(Label::lblCounter), "1");
    EXPECT_EQ(c.view.caption(Label::lblErrCounter), "1");
    EXPECT_EQ(c.state.RecvCount, 1);
    EXPECT_EQ(c.view.messageTexts(), std::vector{kIntervalMessage});
    EXPECT_FALSE(c.view.timerEnabled);
    EXPECT_FALSE(c.state.PollOK);
}

struct IntervalCase {
    const char* name;
    const char* text;
    std::optional<int> interval; // none: rejected
};

// Polling is already a testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class PollInterval : public Polling, public testing::WithParamInterface<IntervalCase> {};

// The range check uses the whole part, and rounding follows it: 49.9 is refused as 49, although it
// would round to 50, while 60000.6 passes as 60000 and becomes 60001. A tie goes to the even
// number, so 50.5 gives 50.
TEST_P(PollInterval, IsCheckedOnItsWholePartAndRoundedToTheEvenNeighbour) {
    c.state.PollOK = false;
    c.view[TextBox::txtTimerSet] = GetParam().text;

    startPolling(c.state, c.view);

    if (const auto expected = GetParam().interval) {
        EXPECT_TRUE(c.view.messages.empty());
        EXPECT_EQ(c.view.timerInterval, *expected);
        EXPECT_TRUE(c.view.timerEnabled);
        EXPECT_TRUE(c.state.PollOK);
    } else {
        EXPECT_EQ(c.view.messageTexts(), std::vector{kIntervalMessage});
        EXPECT_EQ(c.view.timerInterval, 0);
        EXPECT_FALSE(c.view.timerEnabled);
        EXPECT_FALSE(c.state.PollOK);
    }
    // No read goes out at once; the first comes with the first tick.
    EXPECT_TRUE(c.link.sent.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, PollInterval,
                         testing::Values(IntervalCase{"Below50", "49.9", std::nullopt},
                                         IntervalCase{"Exactly50", "50", 50},
                                         IntervalCase{"HalfRoundsToEven", "50.5", 50},
                                         IntervalCase{"OneSecond", "1000", 1000},
                                         IntervalCase{"Exactly60000", "60000", 60000},
                                         IntervalCase{"WholePart60000", "60000.6", 60001},
                                         IntervalCase{"Above60000", "60001", std::nullopt},
                                         IntervalCase{"Negative", "-100", std::nullopt},
                                         IntervalCase{"Empty", "", std::nullopt},
                                         IntervalCase{"NotANumber", "1秒", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Polling, StopButtonStopsTheTimerAndKeepsCountsAndPermission) {
    startPolling(c.state, c.view);
    // Set after startPolling, which would put both counts back to 1.
    setCounts("12", "11");

    stopPolling(c.view);

    EXPECT_FALSE(c.view.timerEnabled);
    EXPECT_EQ(c.view.caption(Label::lblCounter), "12");
    EXPECT_EQ(c.view.caption(Label::lblErrCounter), "11");
    EXPECT_EQ(c.state.RecvCount, 11);
    EXPECT_TRUE(c.state.PollOK);
}

TEST_F(Polling, EachAnsweredTickRaisesBothCountsTogether) {
    startPolling(c.state, c.view);
    const int answered = 3;
    for (int i = 0; i < answered; ++i) {
        pollTick(c.state, c.view, c.link);
        c.link.deliver(kReadReply);
        // Five registers arm 5 + 2 * 5 = 15 bytes, exactly the length of kReadReply, so the
        // notification is due.
        ASSERT_TRUE(c.link.thresholdReached());
        handleReply(c.state, c.view, c.link);
    }

    EXPECT_EQ(c.link.sent.size(), static_cast<std::size_t>(answered));
    EXPECT_EQ(c.view.caption(Label::lblCounter), "4");
    EXPECT_EQ(c.view.caption(Label::lblErrCounter), "4");
    EXPECT_EQ(c.view[txtValue(0)], "25.00");
}

struct WrapCase {
    const char* name;
    const char* cyclesBefore;
    const char* cyclesAfter;
    const char* receivedAfter;
};

class CountWrap : public Polling, public testing::WithParamInterface<WrapCase> {};

// The limit is tested on the count before the tick: 65535 still goes on to 65536, but 65536 is
// past it, so both counts drop to 0 and the tick's own cycle makes 1. The received count has to
// restart too, because 65530 replies against 1 cycle would hold the read back.
TEST_P(CountWrap, PastTheLimitBothCountsRestartAndTheSameTickStillReads) {
    setCounts(GetParam().cyclesBefore, "65530");

    pollTick(c.state, c.view, c.link);

    EXPECT_EQ(c.view.caption(Label::lblCounter), GetParam().cyclesAfter);
    EXPECT_EQ(c.view.caption(Label::lblErrCounter), GetParam().receivedAfter);
    EXPECT_EQ(c.state.RecvCount, std::stoi(GetParam().receivedAfter));
    ASSERT_EQ(c.link.sent.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, CountWrap,
                         testing::Values(WrapCase{"AtTheLimit", "65535", "65536", "65530"},
                                         WrapCase{"JustPast", "65536", "1", "0"},
                                         WrapCase{"FarPast", "70000", "1", "0"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Polling, AClearedRegisterCountBecomesOneAndOneRegisterIsRead) {
    c.view[TextBox::txtDataLength] = "";

    pollTick(c.state, c.view, c.link);

    EXPECT_EQ(c.view[TextBox::txtDataLength], "1");
    ASSERT_EQ(c.link.sent.size(), 1u);
    EXPECT_EQ(c.link.sent[0][5], 1);
    // One register gives 5 + 2 * 1 = 7 reply bytes.
    EXPECT_EQ(c.link.rThreshold, 7);
}

TEST_F(Polling, ATickWithoutPermissionStartsNoRead) {
    c.state.PollOK = false;
    setCounts("5", "5");

    pollTick(c.state, c.view, c.link);

    EXPECT_TRUE(c.link.sent.empty());
    EXPECT_EQ(c.view.caption(Label::lblCounter), "5");
    EXPECT_TRUE(c.view.messages.empty());
    EXPECT_TRUE(c.view.lights.empty());
}
