// The same typed offset writes the same register word from the window and from ht2207k-cli,
// and each refuses what the other refuses; a typed value becomes the same hundredths in the
// window, ht2207k-cli and ht2207k-sim.

#include "cli/command_line.h"
#include "cli/option_values.h"
#include "core/parameter_write.h"
#include "fake_link.h"
#include "fake_view.h"
#include "modbus/sensor_registers.h"
#include "sim/options.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The hundredths each program keeps for a typed value, where it takes the value at all.
struct Kept {
    std::optional<int> windowOffset, cliOffset, cliReference, simStart, simNoise;
};

std::optional<int>
cliParsed(const std::vector<std::string>& args,
          const std::function<std::optional<int>(const ht2207k::cli::Invocation&)>& kept) {
    const ht2207k::cli::ParsedCommandLine parsed = ht2207k::cli::parseCommandLine(args);
    return parsed.invocation ? kept(*parsed.invocation) : std::nullopt;
}

std::optional<int> simParsed(const std::string& option, const std::string& text,
                             ht2207k::sim::Measurement ht2207k::sim::Options::*what) {
    std::string error;
    const std::vector<std::string_view> args{option, text};
    const std::optional<ht2207k::sim::Options> o = ht2207k::sim::parseOptions(args, error);
    return o ? std::optional<int>(((*o).*what).temperature) : std::nullopt;
}

Kept keptFor(const std::string& text) {
    using ht2207k::cli::Invocation;
    const std::optional<std::uint16_t> word = windowWord(text);
    return {
        word ? std::optional<int>(ht2207k::modbus::fromHundredthsRegister(*word)) : std::nullopt,
        cliParsed({"set", "temperature-offset", text},
                  [](const Invocation& i) { return std::optional<int>(i.set.value); }),
        cliParsed({"calibrate", "--temperature", text},
                  [](const Invocation& i) { return i.calibrate.temperature; }),
        simParsed("--temperature", text, &ht2207k::sim::Options::start),
        simParsed("--temperature-noise", text, &ht2207k::sim::Options::noise),
    };
}

// One rule for a typed decimal: times 100 in single precision, halves to the even neighbour
// (0.005 and 0.125 go down, 1.115 up), as the window has always written an offset.
TEST(SameValue, ATypedValueIsTheSameHundredthsInTheWindowTheCliAndTheSimulator) {
    const std::optional<int> no;
    const struct {
        const char* text;
        Kept kept; // window offset, cli offset, cli reference, sim start, sim noise
    } cases[] = {
        {"0.005", {0, 0, 0, 0, 0}},
        {"-0.005", {0, 0, 0, 0, no}}, // no negative noise
        {"1.115", {112, 112, 112, 112, 112}},
        {"10.00", {1000, 1000, 1000, 1000, 1000}},
        {"-10.005", {no, no, -1000, -1000, no}}, // beyond an offset's -10.00
        {"23.455", {no, no, 2346, 2346, no}},
        {"0.125", {12, 12, 12, 12, 12}},
        {"0.025", {2, 2, 2, 2, 2}},
    };
    for (const auto& c : cases) {
        const Kept kept = keptFor(c.text);
        EXPECT_EQ(kept.windowOffset, c.kept.windowOffset) << c.text;
        EXPECT_EQ(kept.cliOffset, c.kept.cliOffset) << c.text;
        EXPECT_EQ(kept.cliReference, c.kept.cliReference) << c.text;
        EXPECT_EQ(kept.simStart, c.kept.simStart) << c.text;
        EXPECT_EQ(kept.simNoise, c.kept.simNoise) << c.text;
    }
}

} // namespace
