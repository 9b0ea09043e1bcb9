// Random bytes into the reply handler under every OpMode, with a random start address field
// and notifications of any event code, in any number of chunks.
//
// Input: mode selector, start-address text length, that many text bytes, then notifications,
// each a length byte, an event byte (below 200: received data; else code minus 200) and the
// bytes that wait on the link when it is raised.

#include "core/reply_handler.h"
#include "fake_link.h"
#include "fake_view.h"
#include "fuzz_check.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <regex>
#include <string>
#include <vector>

using namespace ht2207k::core;

namespace {

// The named codes, then values no request sets, which must still be handled.
constexpr std::array<std::int16_t, 10> kModes{
    OpNone, OpReadData, OpWriteParam, OpChangeAddr, OpReadAddr, 3, 4, -1, 7, 32767};

struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool more() const { return at < size; }
    std::uint8_t byte() { return more() ? data[at++] : 0; }
    std::vector<std::uint8_t> take(std::size_t n) {
        n = std::min(n, size - at);
        std::vector<std::uint8_t> out(data + at, data + at + n);
        at += n;
        return out;
    }
};

bool isTwoDecimal(const std::string& text) {
    static const std::regex form("-?[0-9]+\\.[0-9]{2}");
    return std::regex_match(text, form);
}

// What a value field may show after any reply: its previous text or a decoded register.
void checkValueFields(const FakeView& before, const FakeView& after) {
    for (int n = 0; n < kValueBoxes; ++n) {
        const std::string& was = before.texts.at(txtValue(n));
        const std::string& now = after.texts.at(txtValue(n));
        if (now == was)
            continue;
        fuzzExpect(n <= 4, "a register landed past the baud-rate field");
        if (n == 4) {
            const auto v = numericValue(now);
            fuzzExpect(v && *v >= 0 && *v <= 65534 && numberText(*v) == now,
                       "baud-rate field shows " + now);
        } else {
            // Temperature turns negative above 20000, the others above 32768.
            const double low = n == 0 ? -455.35 : -327.67;
            const double high = n == 0 ? 200.00 : 327.68;
            const auto v = numericValue(now);
            fuzzExpect(isTwoDecimal(now) && v && *v >= low && *v <= high,
                       "value field shows " + now);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in{data, size};
    ConsoleState state;
    FakeView view;
    FakeLink link;
    link.open = true;

    const std::uint8_t selector = in.byte();
    state.OpMode = kModes[selector % kModes.size()];
    // Now and then start just below the top, where the received count must stop.
    if (selector >= 250)
        state.RecvCount = std::numeric_limits<std::int32_t>::max() - 1;
    const std::vector<std::uint8_t> start = in.take(in.byte());
    view[TextBox::txtStartID] = std::string(start.begin(), start.end());

    while (in.more()) {
        const std::size_t length = in.byte();
        const std::uint8_t event = in.byte();
        link.event = event < 200 ? SerialLink::kEvReceive : event - 200;
        const std::vector<std::uint8_t> reply = in.take(length);
        link.deliver(reply);

        const FakeView before = view;
        const std::int32_t count = state.RecvCount;
        const std::int16_t mode = state.OpMode;
        handleReply(state, view, link);

        const std::int32_t expected =
            count == std::numeric_limits<std::int32_t>::max() ? count : count + 1;
        fuzzExpect(state.RecvCount == expected, "received count did not go up by one", reply);
        fuzzExpect(view.captions.at(Label::lblErrCounter) == numberText(expected),
                   "received count caption is wrong", reply);
        fuzzExpect(state.OpMode == mode, "the pending operation changed", reply);

        if (link.event != SerialLink::kEvReceive) {
            fuzzExpect(view.texts == before.texts && view.lights == before.lights,
                       "a non-data notification changed the window", reply);
            link.waiting.clear();
            continue;
        }
        fuzzExpect(link.waiting.empty(), "bytes left waiting after a notification", reply);
        fuzzExpect(view.texts.at(TextBox::txtState) == receivedText(reply),
                   "received data box does not show the reply", reply);
        fuzzExpect(view.light == IndicatorState::Connected, "light is not green", reply);
        checkValueFields(before, view);
        if (mode == OpReadAddr && !reply.empty())
            fuzzExpect(view.texts.at(TextBox::txtStationID) == numberText(reply[0]),
                       "address answer not shown", reply);
        if (mode != OpReadAddr && mode != OpChangeAddr)
            fuzzExpect(view.texts.at(TextBox::txtStationID) ==
                           before.texts.at(TextBox::txtStationID),
                       "station address changed by a data reply", reply);
    }
    return 0;
}
