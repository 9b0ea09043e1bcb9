// The same typed offset writes the same register word from the window and from ht2207k-cli,
// and each refuses what the other refuses.

#include "cli/option_values.h"
#include "core/parameter_write.h"
#include "fake_link.h"
#include "fake_view.h"
#include "modbus/sensor_registers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

// What the window's temperature-offset row sends for the text; nothing when it refuses it.
std::optional<std::uint16_t> windowWord(const std::string& text) {
    ConsoleState state;
    FakeView view;
    FakeLink link;
    link.open = true;
    view[TextBox::txtStationID] = "1";
    view[txtValue(2)] = text;
    writeParameter(state, view, link, 0);
    if (link.sent.empty())
        return std::nullopt;
    const FakeLink::Bytes& frame = link.sent.back();
    return static_cast<std::uint16_t>(frame.at(4) << 8 | frame.at(5));
}

// What `ht2207k-cli set temperature-offset TEXT` writes.
std::optional<std::uint16_t> cliWord(const std::string& text) {
    std::string error;
    const std::optional<int> hundredths =
        ht2207k::cli::parseOffset(text, "set temperature-offset", error);
    if (!hundredths)
        return std::nullopt;
    return ht2207k::modbus::toHundredthsRegister(*hundredths);
}

TEST(SameValue, TheWindowAndTheCliWriteTheSameWordForTheSameText) {
    const struct {
        const char* text;
        std::optional<std::uint16_t> word;
    } cases[] = {
        {"1", 0x0064},           {"0.125", 12},      // ties to even, in single precision
        {"0.375", 38},           {"-0.125", 0xFFF4}, // -12
        {"-0.12501", 0xFFF4},                        // the single-precision wrap-around decides
        {"-9.995", 0xFC18},                          // -1000
        {"+2.5", 250},           {"-10", 0xFC18},    {"10", 0x03E8},
        {"10.0000001", 0x03E8},  {"-0.005", 0},      {"-10.004", std::nullopt},
        {"10.01", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(windowWord(c.text), c.word) << c.text;
        EXPECT_EQ(cliWord(c.text), c.word) << c.text;
    }
}

} // namespace
