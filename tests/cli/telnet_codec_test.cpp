// The Telnet side of an RFC 2217 port: 0xFF in data both ways, the server's commands taken out
// of the stream wherever they fall, however the reads split them, and its options answered.

#include "serial/telnet_codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using ht2207k::serial::TelnetCodec;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240,
                       NOP = 241;

struct Decoded {
    Bytes data;
    Bytes answers;
};

// The bytes fed in pieces cut at `cuts`.
Decoded decodeSplit(TelnetCodec& codec, const Bytes& in, const std::vector<std::size_t>& cuts) {
    Decoded out;
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        codec.decode({in.data() + from, cut - from}, out.data, out.answers);
        from = cut;
    }
    codec.decode({in.data() + from, in.size() - from}, out.data, out.answers);
    return out;
}

TEST(TelnetCodec, DoublesIacInDataGoingOut) {
    EXPECT_EQ(TelnetCodec::escaped(Bytes{0x01, 0xFF, 0x03, 0xFF, 0xFF}),
              (Bytes{0x01, 0xFF, 0xFF, 0x03, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(TelnetCodec::escaped(Bytes{0x01, 0x03}), (Bytes{0x01, 0x03}));
}

TEST(TelnetCodec, SetsTheLineTo8N1AtTheRateWithIacInTheRateDoubled) {
    // 0x0000FFFF as a rate, an odd one, shows the doubling inside a subnegotiation.
    const Bytes expected = {IAC, SB,  44,  1,  0,   0,  0xFF, 0xFF, 0xFF, 0xFF, IAC,
                            SE,  IAC, SB,  44, 2,   8,  IAC,  SE,   IAC,  SB,   44,
                            3,   1,   IAC, SE, IAC, SB, 44,   4,    1,    IAC,  SE};
    EXPECT_EQ(TelnetCodec::lineSettings(0xFFFF), expected);
    EXPECT_EQ(TelnetCodec::lineSettings(19200)[4], 0);
    EXPECT_EQ(TelnetCodec::lineSettings(19200)[6], 0x4B);
}

struct StreamCase {
    const char* name;
    Bytes in;
    Bytes data;
};

// A reply of the sensor with 0xFF in it, commands between its bytes.
const StreamCase kStreams[] = {
    {"iac_iac_is_one_data_byte", {0x01, IAC, IAC, 0x02}, {0x01, 0xFF, 0x02}},
    {"commands_between_data", {0x01, IAC, NOP, 0x02, IAC, WILL, 3, 0x03}, {0x01, 0x02, 0x03}},
    {"subnegotiation_with_iac_inside",
     {0x01, IAC, SB, 44, 107, IAC, IAC, IAC, SE, 0x02},
     {0x01, 0x02}},
    {"iac_iac_then_command", {IAC, IAC, IAC, NOP, IAC, IAC}, {0xFF, 0xFF}},
};

TEST(TelnetCodec, TakesCommandsOutOfTheDataHoweverTheReadsSplitThem) {
    for (const StreamCase& c : kStreams) {
        // Every place a read may end, one cut at a time and a cut after each byte.
        for (std::size_t cut = 0; cut <= c.in.size(); ++cut) {
            TelnetCodec codec;
            EXPECT_EQ(decodeSplit(codec, c.in, {cut}).data, c.data) << c.name << " cut " << cut;
        }
        std::vector<std::size_t> everyByte;
        for (std::size_t i = 1; i < c.in.size(); ++i)
            everyByte.push_back(i);
        TelnetCodec codec;
        EXPECT_EQ(decodeSplit(codec, c.in, everyByte).data, c.data) << c.name << " byte by byte";
    }
}

TEST(TelnetCodec, AnswersOptionsAsAClientOfAComPortServer) {
    TelnetCodec codec;
    const Bytes opening = codec.opening();
    EXPECT_EQ(opening, (Bytes{IAC, WILL, 44, IAC, WILL, 0, IAC, WILL, 3, IAC, DO, 0, IAC, DO, 3}));
    EXPECT_EQ(codec.comPort(), TelnetCodec::ComPort::Asked);
    // What ser2net says first: what was asked already is not asked again, ECHO is refused.
    const Bytes greeting = {IAC, WILL, 3,  IAC, DO,  3,    IAC, WILL, 1,  IAC, DONT,
                            1,   IAC,  DO, 0,   IAC, WILL, 0,   IAC,  DO, 44};
    Decoded out = decodeSplit(codec, greeting, {2, 10});
    EXPECT_TRUE(out.data.empty());
    EXPECT_EQ(out.answers, (Bytes{IAC, DONT, 1}));
    EXPECT_EQ(codec.comPort(), TelnetCodec::ComPort::Accepted);
    // Any other option is refused once; a server asking again gets no answer to loop on.
    out = decodeSplit(codec, {IAC, DO, 24, IAC, DO, 24, IAC, WILL, 31}, {});
    EXPECT_EQ(out.answers, (Bytes{IAC, WONT, 24, IAC, DONT, 31}));
    // A server taking back what it agreed to is agreed with.
    out = decodeSplit(codec, {IAC, WONT, 0}, {});
    EXPECT_EQ(out.answers, (Bytes{IAC, DONT, 0}));
}

TEST(TelnetCodec, NotesTheServersConfirmationOfEachSetting) {
    TelnetCodec codec;
    codec.opening();
    Bytes confirmations = {IAC, SB,  44, 101, 0,  0,   0x4B, 0,  IAC, SE, IAC, SB,
                           44,  102, 8,  IAC, SE, IAC, SB,   44, 103, 1,  IAC, SE};
    decodeSplit(codec, confirmations, {5});
    EXPECT_FALSE(codec.settingsTaken());
    decodeSplit(codec, {IAC, SB, 44, 104, 1, IAC}, {});
    EXPECT_FALSE(codec.settingsTaken());
    decodeSplit(codec, {SE}, {});
    EXPECT_TRUE(codec.settingsTaken());
}

TEST(TelnetCodec, ARefusalOfComPortControlIsNoted) {
    TelnetCodec codec;
    codec.opening();
    const Decoded out = decodeSplit(codec, {IAC, DONT, 44}, {1});
    EXPECT_EQ(codec.comPort(), TelnetCodec::ComPort::Refused);
    EXPECT_EQ(out.answers, (Bytes{IAC, WONT, 44}));
}

} // namespace
