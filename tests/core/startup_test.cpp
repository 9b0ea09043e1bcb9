/*
 * Runs the console's startup with COM1 free or taken and checks the defaults it leaves and the
 * order in which it sets up the link. The same baud rate, port choice and polling permission
 * result either way; only the open port differs.
 */
#include "wired_console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Calls = std::vector<std::string>;

class StartupWhetherOrNotCom1Opens : public testing::TestWithParam<bool> {};

TEST_P(StartupWhetherOrNotCom1Opens, LeavesTheDefaultsAndPollingPermitted) {
    const bool com1Available = GetParam();
    WiredConsole c;
    // Must come before started(), which already tries to open the port.
    if (!com1Available)
        c.link.unavailablePorts = {1};

    c.started();

    EXPECT_EQ(c.view[TextBox::txtStationID], "1");
    EXPECT_EQ(c.view[TextBox::txtDataLength], "5");
    EXPECT_EQ(c.view.baudList, (Calls{"2400", "4800", "9600", "19200"}));
    EXPECT_EQ(c.view.baudIndex, 2);
    EXPECT_EQ(c.view.baudListCurrentText(), "9600");
    EXPECT_EQ(c.view.portListText(c.view.portListIndex()), "COM1");
    EXPECT_EQ(c.state.CommRate, 9600);
    EXPECT_EQ(c.state.CommNum, 1);
    EXPECT_EQ(c.state.OpMode, OpNone);
    // Permission is granted even with the port closed; the first read then finds that out, warns
    // and withdraws it.
    EXPECT_TRUE(c.state.PollOK);

    EXPECT_EQ(c.link.portOpen(), com1Available);
    EXPECT_EQ(c.link.commPort(), 1);
    EXPECT_EQ(c.link.settings, "9600,N,8,1");
    // Startup reports nothing and leaves the red light in front.
    EXPECT_TRUE(c.view.messages.empty());
    EXPECT_TRUE(c.view.lights.empty());
    EXPECT_EQ(c.view.light, IndicatorState::NotConnected);
}

INSTANTIATE_TEST_SUITE_P(Com1, StartupWhetherOrNotCom1Opens, testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Opens" : "CannotBeOpened"; });

TEST(Startup, ConfiguresTheLinkBetweenTheBaudAndThePortSelections) {
    WiredConsole c;
    c.started();

    const Calls expected{
        // 9600 chosen while the port is still closed: only the settings change.
        "Settings 9600,N,8,1",
        // The link set-up.
        "CommPort 1",
        "InBufferCount 0",
        "OutBufferCount 0",
        "RThreshold 1",
        "Settings 9600,N,8,1",
        // COM1 chosen: the port opens and is armed for replies.
        "CommPort 1",
        "Settings 9600,N,8,1",
        "open",
        "RThreshold 1",
    };
    // The comparison is exact, so a missing, extra or reordered call fails, repeated settings
    // included.
    EXPECT_EQ(c.link.calls, expected);
    // These three are not in the recorded calls and are therefore checked as values.
    EXPECT_EQ(c.link.inputMode, 1);
    EXPECT_EQ(c.link.inputLen, 0);
    EXPECT_EQ(c.link.sThreshold, 0);
    // One byte is enough to notify until a read arms its own reply length.
    EXPECT_EQ(c.link.rThreshold, 1);
}
