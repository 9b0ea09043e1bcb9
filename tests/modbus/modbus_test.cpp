#include "modbus/crc16.h"
#include "modbus/frame.h"
#include "modbus/hex_text.h"
#include "modbus/sensor_registers.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace ht2207k::modbus;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reference frames of the HT2207K manual's request examples, and the check value of the
// CRC-16/MODBUS catalogue entry (the nine ASCII digits "123456789" give 4B37).
struct CrcCase {
    const char* name;
    Bytes bytes;
    int j;
    std::uint8_t hi, lo;
};
void PrintTo(const CrcCase& c, std::ostream* os) {
    *os << c.name;
}

class Crc16Vectors : public ::testing::TestWithParam<CrcCase> {};

TEST_P(Crc16Vectors, GivesTheWireOrderBytes) {
    const CrcCase& c = GetParam();
    const CrcBytes crc = Crc16(c.bytes, c.j);
    EXPECT_EQ(crc.HiByte, c.hi);
    EXPECT_EQ(crc.LoByte, c.lo);
}

INSTANTIATE_TEST_SUITE_P(
    Reference, Crc16Vectors,
    ::testing::Values(
        CrcCase{"ReadAddress", {0xFA, 0x03, 0x00, 0x00, 0x00, 0x01}, 5, 0x91, 0x81},
        CrcCase{"ReadFive", {0x01, 0x03, 0x00, 0x00, 0x00, 0x05}, 5, 0x85, 0xC9},
        CrcCase{"ReadEight", {0x01, 0x03, 0x00, 0x00, 0x00, 0x08}, 5, 0x44, 0x0C},
        CrcCase{"WriteTempOffset", {0x01, 0x06, 0x0A, 0x00, 0x00, 0x64}, 5, 0x8B, 0xF9},
        CrcCase{"WriteHumOffsetMinus2", {0x01, 0x06, 0x0A, 0x02, 0xFF, 0x38}, 5, 0x6B, 0xF0},
        CrcCase{"WriteBaud9600", {0x01, 0x06, 0x0A, 0x04, 0x25, 0x80}, 5, 0xD0, 0xE3},
        CrcCase{"ChangeAddress1To2", {0x01, 0x06, 0x0B, 0x00, 0x00, 0x02}, 5, 0x0A, 0x2F},
        CrcCase{"SixZeros", {0, 0, 0, 0, 0, 0}, 5, 0x00, 0x1B},
        CrcCase{"OneByteOnly", {0x01, 0xAA, 0xBB}, 0, 0x7E, 0x80},
        CrcCase{"CheckValue", {'1', '2', '3', '4', '5', '6', '7', '8', '9'}, 8, 0x37, 0x4B}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Crc16, CoversOnlyTheBytesUpToJ) {
    // The manual's read of five registers at station 1 ends 85 C9, whatever follows index 5.
    const Bytes a{0x01, 0x03, 0x00, 0x00, 0x00, 0x05, 0x12, 0x34};
    const Bytes b{0x01, 0x03, 0x00, 0x00, 0x00, 0x05, 0xFF, 0xEE};
    for (const Bytes& frame : {a, b}) {
        EXPECT_EQ(Crc16(frame, 5).HiByte, 0x85);
        EXPECT_EQ(Crc16(frame, 5).LoByte, 0xC9);
    }
    // j past the end stops at the end; an empty range leaves the initial register.
    const Bytes six(a.begin(), a.begin() + 6);
    EXPECT_EQ(Crc16(six, 100).HiByte, 0x85);
    EXPECT_EQ(Crc16(six, 100).LoByte, 0xC9);
    EXPECT_EQ(Crc16(a, -1).HiByte, 0xFF);
    EXPECT_EQ(Crc16(a, -1).LoByte, 0xFF);
}

// Each value of the register's low byte, against the CRC's definition a bit at a time.
TEST(Crc16, EveryByteValueGivesTheBitwiseRegister) {
    for (unsigned value = 0; value < 256; ++value) {
        std::uint16_t reg = 0xFFFF ^ value;
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 1u) ? static_cast<std::uint16_t>((reg >> 1) ^ 0xA001)
                             : static_cast<std::uint16_t>(reg >> 1);
        const Bytes one{static_cast<std::uint8_t>(value)};
        EXPECT_EQ(crc16Modbus(one), reg) << "byte " << value;
    }
}

TEST(Crc16, TheRegisterIsTheCatalogueValue) {
    // The check value of CRC-16/MODBUS in the reveng CRC catalogue: "123456789" gives 4B37; the
    // manual's read of five registers sends C985 low byte first, 85 C9.
    const std::string digits = "123456789";
    EXPECT_EQ(crc16Modbus(Bytes(digits.begin(), digits.end())), 0x4B37);
    EXPECT_EQ(crc16Modbus(Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x05}), 0xC985);
    EXPECT_EQ(crc16Modbus(Bytes{}), 0xFFFF);
}

TEST(Crc16, AppendedCrcChecksAndAnyFlippedBitFailsIt) {
    // The manual's temperature offset write of 1.00 at station 1, which the sensor echoes.
    Bytes reply{0x01, 0x06, 0x0A, 0x00, 0x00, 0x64};
    appendCrc(reply);
    EXPECT_EQ(reply, (Bytes{0x01, 0x06, 0x0A, 0x00, 0x00, 0x64, 0x8B, 0xF9}));
    EXPECT_TRUE(hasValidCrc(reply));
    for (std::size_t bit = 0; bit < reply.size() * 8; ++bit) {
        Bytes garbled = reply;
        garbled[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        EXPECT_FALSE(hasValidCrc(garbled)) << "bit " << bit;
    }
    // The CRC of nothing is FFFF: two bytes alone are no frame.
    EXPECT_FALSE(hasValidCrc(Bytes{0xFF, 0xFF}));
}

TEST(Frame, SealOverwritesWhateverTheCrcBytesHeld) {
    Frame frame{0x01, 0x03, 0x00, 0x00, 0x00, 0x05, 0xAB, 0xCD};
    const CrcBytes crc = sealFrame(frame);
    EXPECT_EQ(frame, (Frame{0x01, 0x03, 0x00, 0x00, 0x00, 0x05, 0x85, 0xC9}));
    EXPECT_EQ(crc.HiByte, 0x85);
    EXPECT_EQ(crc.LoByte, 0xC9);
}

TEST(Frame, BuildPutsWordsHighByteFirst) {
    EXPECT_EQ(buildFrame(0x01, kFnWriteSingle, 0x0A02, 0xFF38),
              (Frame{0x01, 0x06, 0x0A, 0x02, 0xFF, 0x38, 0x6B, 0xF0}));
    EXPECT_EQ(buildFrame(kProbeStation, kFnReadHolding, kProbeRegister, kProbeCount),
              (Frame{0xFA, 0x03, 0x00, 0x00, 0x00, 0x01, 0x91, 0x81}));
}

TEST(HexText, FormatsEveryByteWithTwoUppercaseDigits) {
    EXPECT_EQ(FormatHex(0x00), "00");
    EXPECT_EQ(FormatHex(0x0A), "0A");
    EXPECT_EQ(FormatHex(0x0F), "0F");
    EXPECT_EQ(FormatHex(0x10), "10");
    EXPECT_EQ(FormatHex(0xFF), "FF");
}

TEST(HexText, RequestTextEndsEachByteWithABlank) {
    const Frame frame{0xFA, 0x03, 0x00, 0x00, 0x00, 0x01, 0x91, 0x81};
    const std::string text = requestText(frame);
    EXPECT_EQ(text, "FA 03 00 00 00 01 91 81 ");
    EXPECT_EQ(text.size(), 24u);
}

TEST(HexText, ReceivedTextStartsEachByteWithABlank) {
    EXPECT_EQ(receivedText(Bytes{0x01, 0x03, 0x02, 0x00, 0x05}), " 01 03 02 00 05");
    EXPECT_EQ(receivedText(Bytes{0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F}), " 0A 0B 0C 0D 0E 0F");
    EXPECT_EQ(receivedText(Bytes{}), "");
}

TEST(HexText, PlainTextPutsOneBlankBetweenBytesAndNoneAround) {
    EXPECT_EQ(hexText(Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x05, 0x85, 0xC9}),
              "01 03 00 00 00 05 85 C9");
    EXPECT_EQ(hexText(Bytes{0x0A}), "0A");
    EXPECT_EQ(hexText(Bytes{}), "");
    EXPECT_EQ(requestText(Bytes{}), "");
}

} // namespace
