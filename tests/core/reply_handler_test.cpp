/*
 * Feeds raw reply bytes to handleReply and checks what reaches the screen. Each event raises the
 * received count; for a received-data event the waiting bytes are also taken, shown in hex and,
 * depending on the pending OpMode, decoded into value fields or an address. The mode is set
 * directly instead of sending a request first, so a reply can be paired with any operation. Short
 * replies are shown in hex and decoded as far as their bytes reach.
 */
#include "core/reply_handler.h"

#include "fake_link.h"
#include "fake_view.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace ht2207k::core;

namespace {

using Bytes = FakeLink::Bytes;

constexpr const char* kUntouched = "-"; // what every value field holds before a reply

// A console awaiting the reply of the given operation, value fields marked so that a field
// the reply leaves alone can be told apart from one it sets.
struct Console {
    ConsoleState state;
    FakeView view;
    FakeLink link;

    // Both address boxes start at 1, so the address tests can see them change and the other
    // replies can be shown to leave them alone.
    explicit Console(std::int16_t opMode) {
        state.OpMode = opMode;
        for (int n = 0; n < kValueBoxes; ++n)
            view[txtValue(n)] = kUntouched;
        view[TextBox::txtStationID] = "1";
        view[txtSetID(0)] = "1";
    }
    // Handles the bytes at once without asking whether the link's threshold is reached, which lets
    // cut and empty replies through.
    void receive(const Bytes& bytes) {
        link.deliver(bytes);
        handleReply(state, view, link);
    }
    std::vector<std::string> values() {
        std::vector<std::string> out;
        for (int n = 0; n < kValueBoxes; ++n)
            out.push_back(view[txtValue(n)]);
        return out;
    }
};

TEST(ReplyHandler, ReferenceReadReplyFillsTheFiveValueFields) {
    Console con(OpReadData);
    con.view[TextBox::txtStartID] = "0";
    const Bytes reply{0x01, 0x03, 0x0A, 0x09, 0xC4, 0x17, 0x70, 0x00,
                      0x0A, 0xFF, 0xF6, 0x25, 0x80, 0xF4, 0x66};
    con.receive(reply);

    // The first four registers are hundredths and the fifth is a plain number: 09C4 is 2500 and
    // shows as 25.00, FFF6 is 65526 - 65536 = -10 and shows as -0.10, and 2580 is 9600.
    EXPECT_EQ(con.values(), (std::vector<std::string>{"25.00", "60.00", "0.10", "-0.10", "9600",
                                                      kUntouched, kUntouched, kUntouched}));
    const std::string hex = con.view[TextBox::txtState];
    EXPECT_EQ(hex, " 01 03 0A 09 C4 17 70 00 0A FF F6 25 80 F4 66");
    // Each of the 15 bytes takes a leading space and two digits, 15 * 3 = 45.
    EXPECT_EQ(hex.size(), 45u);
    EXPECT_EQ(con.state.RecvCount, 1);
    EXPECT_EQ(con.view.captions[Label::lblErrCounter], "1");
    EXPECT_EQ(con.view.lights, std::vector{IndicatorState::Connected});
    EXPECT_TRUE(con.link.waiting.empty());
    EXPECT_EQ(con.link.calls, std::vector<std::string>{"InBufferCount 0"});
    // The pending operation stays, so a later unsolicited reply is read as data again.
    EXPECT_EQ(con.state.OpMode, OpReadData);
}

struct DecodeCase {
    const char* what;
    const char* start;
    Bytes reply; // no CRC check is made, so the CRC is left off
    std::array<const char*, 5> fields;
};

// The sign limit depends on the field. A temperature above 20000 is negative, so 4E21 is 20001 -
// 65536 = -45535 and shows as -455.35; humidity and the offsets turn negative above 32768. FFFF is
// handled apart and shows as zero, while FFFE still decodes to -0.02.
TEST(ReplyHandler, ReadDataDecodesEachRegisterIntoItsField) {
    const char* u = kUntouched;
    // The start address picks the field of the first register: from 2, the first value goes to
    // txtValue(2). Registers are read while the byte count allows them and both their bytes are
    // present. The cut reply announces 10 bytes but brings 5, so two registers are decoded and the
    // lone fifth byte is ignored.
    const DecodeCase cases[] = {
        {"temperature just above 20000 is negative",
         "0",
         {1, 3, 2, 0x4E, 0x21},
         {"-455.35", u, u, u, u}},
        {"temperature of 20000 is positive", "0", {1, 3, 2, 0x4E, 0x20}, {"200.00", u, u, u, u}},
        {"humidity 32768 positive, offsets above it negative",
         "0",
         {1, 3, 8, 0, 0, 0x80, 0x00, 0x80, 0x01, 0x80, 0x01},
         {"0.00", "327.68", "-327.67", "-327.67", u}},
        {"FFFF shows as zero everywhere",
         "0",
         {1, 3, 10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         {"0.00", "0.00", "0.00", "0.00", "0"}},
        {"FFFE is still a reading",
         "0",
         {1, 3, 10, 0xFF, 0xFE, 0xFF, 0xFE, 0xFF, 0xFE, 0xFF, 0xFE, 0xFF, 0xFE},
         {"-0.02", "-0.02", "-0.02", "-0.02", "65534"}},
        {"start address 2 begins at the temperature offset",
         "2",
         {1, 3, 6, 0x00, 0x0A, 0xFF, 0xF6, 0x25, 0x80},
         {u, u, "0.10", "-0.10", "9600"}},
        {"start address 1 begins at the humidity",
         "1",
         {1, 3, 6, 0x17, 0x70, 0x00, 0x0A, 0xFF, 0xF6},
         {u, "60.00", "0.10", "-0.10", u}},
        {"start address 3 begins at the humidity offset",
         "3",
         {1, 3, 4, 0xFF, 0xF6, 0x25, 0x80},
         {u, u, u, "-0.10", "9600"}},
        {"non-numeric start address reads like 0",
         "abc",
         {1, 3, 2, 0x09, 0xC4},
         {"25.00", u, u, u, u}},
        {"empty start address reads like 0", "", {1, 3, 2, 0x09, 0xC4}, {"25.00", u, u, u, u}},
        {"cut reply leaves the registers it lacks",
         "0",
         {0x01, 0x03, 0x0A, 0x09, 0xC4, 0x17, 0x70, 0x00},
         {"25.00", "60.00", u, u, u}},
        {"byte count limits the registers read",
         "0",
         {1, 3, 2, 0x09, 0xC4, 0x17, 0x70},
         {"25.00", u, u, u, u}},
        {"exception reply is read like data",
         "0",
         {0x01, 0x83, 0x02, 0xC0, 0xF1},
         {"-161.43", u, u, u, u}},
    };
    for (const DecodeCase& c : cases) {
        Console con(OpReadData);
        con.view[TextBox::txtStartID] = c.start;
        con.receive(c.reply);
        const std::vector<std::string> values = con.values();
        for (int n = 0; n < 5; ++n)
            EXPECT_EQ(values[n], c.fields[n]) << c.what << ", txtValue(" << n << ")";
        EXPECT_EQ(con.view.light, IndicatorState::Connected) << c.what;
    }
}

TEST(ReplyHandler, EightRegistersFillNoFieldBeyondTheBaudRate) {
    Console con(OpReadData);
    con.view[TextBox::txtStartID] = "0";
    // Eight registers, 16 data bytes, are the most a request may ask for. Their values run from 1
    // to 8, so a register in the wrong field would show.
    Bytes reply{1, 3, 16};
    for (int r = 0; r < 8; ++r)
        reply.insert(reply.end(), {0x00, static_cast<std::uint8_t>(r + 1)});
    con.receive(reply);
    EXPECT_EQ(con.values(), (std::vector<std::string>{"0.01", "0.02", "0.03", "0.04", "5",
                                                      kUntouched, kUntouched, kUntouched}));
}

TEST(ReplyHandler, OtherLineEventOnlyCounts) {
    Console con(OpReadData);
    con.view[TextBox::txtState] = " 01";
    // Stands for an event other than received data; the bytes must then stay in the link unread.
    con.link.event = 3;
    con.link.deliver({1, 3, 2, 0x09, 0xC4});
    handleReply(con.state, con.view, con.link);

    EXPECT_EQ(con.state.RecvCount, 1);
    EXPECT_EQ(con.view.captions[Label::lblErrCounter], "1");
    EXPECT_EQ(con.view[TextBox::txtState], " 01");
    EXPECT_EQ(con.values()[0], kUntouched);
    EXPECT_TRUE(con.view.lights.empty());
    EXPECT_EQ(con.link.waiting.size(), 5u); // left for the received-data notification
}

TEST(ReplyHandler, ReceivedCountStopsAtItsLargestValue) {
    Console con(OpNone);
    // One below the largest 32-bit signed value: the first reply reaches it and the second must
    // leave it there, since going further would overflow.
    con.state.RecvCount = 2147483646;
    con.receive({0x01});
    con.receive({0x01});
    EXPECT_EQ(con.state.RecvCount, 2147483647);
    EXPECT_EQ(con.view.captions[Label::lblErrCounter], "2147483647");
}

TEST(ReplyHandler, ReadAddressReplyTakesTheAddressFromByteZero) {
    Console con(OpReadAddr);
    con.receive({0x07, 0x03, 0x02, 0x00, 0x07, 0x71, 0x86});
    EXPECT_EQ(con.view[txtSetID(0)], "7");
    // readData takes its station from this box, so later reads go to the address just found.
    EXPECT_EQ(con.view[TextBox::txtStationID], "7");
    EXPECT_EQ(con.view.light, IndicatorState::Connected);
}

TEST(ReplyHandler, ChangeAddressEchoTakesTheNewAddressFromByteFive) {
    Console con(OpChangeAddr);
    con.receive({0x01, 0x06, 0x0B, 0x00, 0x00, 0x02, 0x0A, 0x2F});
    // The echo still begins with the old address 1. The new one is the low byte of the written
    // value, after station, function, two register bytes and the high byte, hence index 5.
    EXPECT_EQ(con.view[txtSetID(0)], "2");
    EXPECT_EQ(con.view[TextBox::txtStationID], "2");
    EXPECT_EQ(con.view.light, IndicatorState::Connected);
}

struct HexOnlyCase {
    const char* what;
    std::int16_t opMode;
    Bytes reply;
    const char* hex;
};

TEST(ReplyHandler, RepliesWithNothingToDecodeAreOnlyShownInHex) {
    const HexOnlyCase cases[] = {
        {"parameter write echo",
         OpWriteParam,
         {0x01, 0x06, 0x0A, 0x00, 0x00, 0x64, 0x8B, 0xF9},
         " 01 06 0A 00 00 64 8B F9"},
        {"before any request", OpNone, {0x01, 0x03, 0x02, 0x09, 0xC4}, " 01 03 02 09 C4"},
        {"read reply without byte count", OpReadData, {0x01, 0x03}, " 01 03"},
        {"read notification with no bytes", OpReadData, {}, ""},
        {"address echo too short for the address",
         OpChangeAddr,
         {0x01, 0x06, 0x0B, 0x00, 0x00},
         " 01 06 0B 00 00"},
        {"address reply with no bytes", OpReadAddr, {}, ""},
    };
    for (const HexOnlyCase& c : cases) {
        Console con(c.opMode);
        // Earlier text shows that a reply replaces the hex line instead of adding to it; a
        // notification with no bytes leaves it empty.
        con.view[TextBox::txtState] = " FF";
        con.receive(c.reply);
        EXPECT_EQ(con.view[TextBox::txtState], c.hex) << c.what;
        EXPECT_EQ(con.values(), std::vector<std::string>(kValueBoxes, kUntouched)) << c.what;
        EXPECT_EQ(con.view[txtSetID(0)], "1") << c.what;
        EXPECT_EQ(con.view[TextBox::txtStationID], "1") << c.what;
        EXPECT_EQ(con.view.lights, std::vector{IndicatorState::Connected}) << c.what;
        EXPECT_EQ(con.state.RecvCount, 1) << c.what;
    }
}

} // namespace
