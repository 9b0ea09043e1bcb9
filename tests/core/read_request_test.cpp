/*
 * Checks how readData turns four typed fields into one request frame. It validates the fields
 * first, then counts the cycle, compares the counts, checks the port and finally arms the link and
 * sends. Where a call stops decides what it leaves behind: a refused field changes nothing, while
 * a held-back request or a closed port has already been counted. The tests read these effects from
 * the fake view, the fake link and ConsoleState.
 */
#include "core/read_request.h"

#include "fake_link.h"
#include "fake_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ht2207k::core;

namespace {

using Bytes = FakeLink::Bytes;

// The window after startup with the port open: station 1, function 3, start 0, count 5.
struct Console {
    ConsoleState state;
    FakeView view;
    FakeLink link;

    // Function and start address are not set here; the frame expected by the first test relies on
    // the view supplying 3 and 0.
    Console() {
        state.PollOK = true;
        link.open = true;
        view[TextBox::txtStationID] = "1";
        view[TextBox::txtDataLength] = "5";
    }
    void type(const char* station, const char* function, const char* start, const char* count) {
        view[TextBox::txtStationID] = station;
        view[TextBox::txtFunID] = function;
        view[TextBox::txtStartID] = start;
        view[TextBox::txtDataLength] = count;
    }
};

// Deriving from Console as well gives each TEST_F a fresh console whose members can be used by
// their bare names.
struct ReadRequest : ::testing::Test, Console {};

TEST_F(ReadRequest, StartupValuesSendTheReferenceFrameAndArmFifteenBytes) {
    view[TextBox::txtState] = " 01 03";
    readData(state, view, link);

    const Bytes expected{0x01, 0x03, 0x00, 0x00, 0x00, 0x05, 0x85, 0xC9};
    EXPECT_EQ(link.sent, std::vector<Bytes>{expected});
    // A reply holds station, function and byte count, two bytes per register and two CRC bytes: 3
    // + 2 * 5 + 2 = 15.
    EXPECT_EQ(link.rThreshold, 15);
    EXPECT_EQ(state.RecvLen, 15);
    EXPECT_EQ(state.OpMode, OpReadData);
    // HiByte is the CRC byte that is sent first, LoByte the one that ends the frame.
    EXPECT_EQ(state.HiByte, 0x85);
    EXPECT_EQ(state.LoByte, 0xC9);
    EXPECT_EQ(state.CmdHex, "01 03 00 00 00 05 85 C9 ");
    EXPECT_EQ(view[TextBox::txtCommand], state.CmdHex);
    EXPECT_EQ(view[TextBox::txtState], "");
    EXPECT_EQ(view.captions[Label::lblCounter], "1");
    EXPECT_EQ(view.lights, std::vector{IndicatorState::Busy});
    EXPECT_TRUE(view.messages.empty());
    // Stale input goes and notifications stay off until the frame is armed.
    EXPECT_EQ(link.calls, (std::vector<std::string>{"InBufferCount 0", "RThreshold 0",
                                                    "RThreshold 15", "output"}));
    EXPECT_EQ(link.inputMode, 1);
    EXPECT_EQ(link.inputLen, 0);
}

struct FrameCase {
    const char* what;
    const char* station;
    const char* function;
    const char* start;
    const char* count;
    Bytes frame;
    int threshold;
};

// Station, start and count are cut to their whole part (250.7 gives FA, 255.9 gives FF), while the
// function code is rounded with ties to even, so 3.5 gives 04 and 2.5 gives 02. The threshold
// follows the count alone: 8 registers give 5 + 2 * 8 = 21 whatever the function.
TEST(ReadRequestFrame, TypedFieldsGoIntoTheFrameAsBytes) {
    const FrameCase cases[] = {
        {"eight registers", "1", "3", "0", "8", {0x01, 0x03, 0, 0, 0, 0x08, 0x44, 0x0C}, 21},
        {"count 8.9 is cut to 8",
         "1",
         "3",
         "0",
         "8.9",
         {0x01, 0x03, 0, 0, 0, 0x08, 0x44, 0x0C},
         21},
        {"function 3.5 rounds to 04",
         "1",
         "3.5",
         "0",
         "5",
         {0x01, 0x04, 0, 0, 0, 0x05, 0x30, 0x09},
         15},
        {"function 2.5 rounds to 02",
         "1",
         "2.5",
         "0",
         "5",
         {0x01, 0x02, 0, 0, 0, 0x05, 0xB8, 0x09},
         15},
        {"largest station and start",
         "250.7",
         "3",
         "255.9",
         "1",
         {0xFA, 0x03, 0, 0xFF, 0, 0x01, 0xA1, 0xB1},
         7},
    };
    for (const FrameCase& c : cases) {
        Console con;
        con.type(c.station, c.function, c.start, c.count);
        readData(con.state, con.view, con.link);
        EXPECT_EQ(con.link.sent, std::vector<Bytes>{c.frame}) << c.what;
        EXPECT_EQ(con.link.rThreshold, c.threshold) << c.what;
    }
}

// The count stands before the start address here, in the order of the checks, whereas
// Console::type takes the start address first.
struct RefusalCase {
    const char* station;
    const char* function;
    const char* count;
    const char* start;
    const char* message;
};

TEST(ReadRequestRefusal, BadFieldIsRefusedWithItsMessageAndNothingChanges) {
    const char* station = "你输入的设备地址格式有误!";
    const char* function = "你输入的功能码格式有误!";
    const char* count = "你输入的数据长度格式有误!";
    const char* start = "你输入的起始地址格式有误!";
    const char* range = "你输入的数据长度格式有误,正确的值应该为1-8!";
    // A number can fail after conversion: 3.5e3 is 3500 and 255.5 would round to 256, so neither
    // fits a byte. A count of 0.9 is cut to 0 and fails the range check. That check comes last, so
    // a count of 9 with start 256 reports the start address.
    const RefusalCase cases[] = {
        {"x", "3", "5", "0", station},
        {"", "3", "5", "0", station},
        {"1", "abc", "5", "0", function},
        {"1", "3", "five", "0", count},
        {"1", "3", "5", "", start},
        {"1", "3", "9", "0", range},
        {"1", "3", "0", "0", range},
        {"1", "3", "-1", "0", range},
        {"1", "3", "0.9", "0", range},
        // Bytes out of range are refused, never sent as 00 (station 00 is the broadcast).
        {"300", "3", "5", "0", station},
        {"256", "3", "5", "0", station},
        {"-1", "3", "5", "0", station},
        {"-0.5", "3", "5", "0", station},
        {"1", "3.5e3", "5", "0", function},
        {"1", "255.5", "5", "0", function},
        {"1", "-1", "5", "0", function},
        {"1", "3", "5", "256", start},
        {"1", "3", "5", "-1", start},
        // The first failing field in the order station, function, count, start, count range.
        {"300", "x", "x", "x", station},
        {"x", "3.5e3", "9", "256", station},
        {"1", "3.5e3", "x", "256", function},
        {"1", "3", "x", "256", count},
        {"1", "3", "9", "256", start},
        {"1", "3", "9", "x", start},
    };
    for (const RefusalCase& c : cases) {
        const std::string what =
            std::string(c.station) + " / " + c.function + " / " + c.count + " / " + c.start;
        Console con;
        con.type(c.station, c.function, c.start, c.count);
        FakeView& v = con.view;
        // Old texts are put in because a request that goes out clears the reply text and rewrites
        // the command; a refusal must leave both as they were.
        v[TextBox::txtState] = " 01 03";
        v[TextBox::txtCommand] = "01 03 00 00 00 05 85 C9 ";
        readData(con.state, v, con.link);

        ASSERT_EQ(v.messages.size(), 1u) << what;
        EXPECT_EQ(v.messages[0].text, c.message) << what;
        EXPECT_EQ(v.messages[0].icon, MessageIcon::None) << what;
        EXPECT_EQ(v.messages[0].title, "") << what;
        EXPECT_EQ(v.captions[Label::lblCounter], "0") << what;
        EXPECT_EQ(v[TextBox::txtState], " 01 03") << what;
        EXPECT_EQ(v[TextBox::txtCommand], "01 03 00 00 00 05 85 C9 ") << what;
        EXPECT_TRUE(v.lights.empty()) << what;
        EXPECT_TRUE(con.link.calls.empty()) << what;
        EXPECT_EQ(con.state.OpMode, OpNone) << what;
    }
}

struct GuardCase {
    const char* received;
    const char* cycles;
    const char* cyclesAfter;
    bool sends;
};

// The cycle is counted before the comparison, so 5 replies against 4 cycles become 5 against 5 and
// the request goes out, while 7 against 5 is held back. The received count is taken from its
// caption, not from RecvCount, which these cases leave alone.
TEST(ReadRequestGuard, MoreRepliesThanCyclesHoldsTheRequestBackAfterCounting) {
    const GuardCase cases[] = {
        {"5", "4", "5", true}, {"7", "4", "5", false},
        {"6", "5", "6", true}, {"6.9", "5", "6", true}, // whole parts are compared
        {"1", "", "1", true},                           // a caption that is no number counts as 0
        {"?", "0", "1", true}, {"2", "?", "1", false},
    };
    for (const GuardCase& c : cases) {
        const std::string what = std::string(c.received) + " / " + c.cycles;
        Console con;
        auto& captions = con.view.captions;
        captions[Label::lblErrCounter] = c.received;
        captions[Label::lblCounter] = c.cycles;
        readData(con.state, con.view, con.link);
        EXPECT_EQ(captions[Label::lblCounter], c.cyclesAfter) << what;
        EXPECT_EQ(con.link.sent.size(), c.sends ? 1u : 0u) << what;
        EXPECT_EQ(con.state.OpMode, c.sends ? OpReadData : OpNone) << what;
        EXPECT_EQ(captions[Label::lblErrCounter], c.received) << what;
    }
}

TEST_F(ReadRequest, ClosedPortWarnsThenTurnsRedAndStopsPolledReads) {
    link.open = false;
    // 99 cannot come from a correct run, so the check below also fails if no message is shown.
    std::size_t lightsWhileBoxOpen = 99;
    view.onMessage = [&](const FakeView::Message&) { lightsWhileBoxOpen = view.lights.size(); };
    readData(state, view, link);

    EXPECT_EQ(view.messageTexts(),
              std::vector<std::string>{"打开串口出错，请确定串口是否已被占用"});
    EXPECT_EQ(view.messages[0].icon, MessageIcon::None);
    EXPECT_EQ(view.messages[0].title, "");
    EXPECT_EQ(lightsWhileBoxOpen, 0u);
    EXPECT_EQ(view.lights, std::vector{IndicatorState::NotConnected});
    // Without permission later ticks start no read, so the warning is not repeated on every tick.
    EXPECT_FALSE(state.PollOK);
    EXPECT_EQ(view.captions[Label::lblCounter], "1");
    EXPECT_TRUE(link.calls.empty());
    EXPECT_EQ(state.OpMode, OpNone);
    EXPECT_EQ(view[TextBox::txtCommand], "");
}

} // namespace
