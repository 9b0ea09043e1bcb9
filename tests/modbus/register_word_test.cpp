#include "modbus/register_word.h"

#include <gtest/gtest.h>

#include <charconv>
#include <optional>
#include <string_view>

using namespace ht2207k::modbus;

namespace {

// The typed text as the programs read it: rounded once to single precision.
float typed(std::string_view text) {
    float value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

TEST(RegisterWord, RoundsHalvesToTheEvenNeighbour) {
    EXPECT_EQ(roundHalfEven(2.5), 2);
    EXPECT_EQ(roundHalfEven(3.5), 4);
    EXPECT_EQ(roundHalfEven(-2.5), -2);
    EXPECT_EQ(roundHalfEven(-3.5), -4);
    EXPECT_EQ(roundHalfEven(60000.6), 60001);
    EXPECT_EQ(roundHalfEven(2.4999), 2);
}

TEST(RegisterWord, HundredthsFollowSinglePrecisionTiesAndTheWrapAround) {
    const struct {
        const char* text;
        std::optional<int> hundredths;
    } cases[] = {
        {"1", 100},
        {"-2", -200},
        {"0.125", 12},     // 12.5: the even neighbour
        {"0.375", 38},     // 37.5
        {"-0.125", -12},   // 65523.5 after the wrap, to 65524
        {"-0.12501", -12}, // -12.501 lands on 65523.5 in single precision
        {"12.345", 1234},  // 1234.5 in single precision, though 1234.50003 in double
        {"-9.995", -1000},
        {"-0.005", 0}, // so close to 0 that the sum rounds to 65536
        {"-0.006", -1},
        {"327.67", 32767},
        {"-327.68", -32768},
        {"327.68", std::nullopt},
        {"-327.69", std::nullopt},
        {"1e30", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hundredths(typed(c.text)), c.hundredths) << c.text;
}

TEST(RegisterWord, WordsAreTwosComplementAndMustFitSixteenBits) {
    EXPECT_EQ(registerWord(9600), 9600);
    EXPECT_EQ(registerWord(-1), 0xFFFF);
    EXPECT_EQ(registerWord(65535), 0xFFFF);
    EXPECT_EQ(registerWord(65535.5f), std::nullopt); // rounds to 65536
    EXPECT_EQ(registerWord(-0.4f), std::nullopt);    // 65535.6 rounds to 65536
    EXPECT_EQ(registerWord(-65537), std::nullopt);
}

TEST(RegisterWord, OffsetsFromMinusTenToTenBecomeWordsOfHundredths) {
    EXPECT_EQ(offsetWord(1), 0x0064);
    EXPECT_EQ(offsetWord(-2), 0xFF38);
    EXPECT_EQ(offsetWord(-10), 0xFC18);
    EXPECT_EQ(offsetWord(10), 0x03E8);
    EXPECT_EQ(offsetWord(typed("-0.005")), 0);
    EXPECT_EQ(offsetWord(typed("10.01")), std::nullopt);
    EXPECT_EQ(offsetWord(typed("-10.01")), std::nullopt);
    // Within single precision of the bound counts as the bound.
    EXPECT_EQ(offsetWord(typed("10.0000001")), 0x03E8);
    EXPECT_TRUE(isOffsetValue(-10) && isOffsetValue(10));
    EXPECT_FALSE(isOffsetValue(typed("-10.004")) || isOffsetValue(typed("10.004")));
}

} // namespace
