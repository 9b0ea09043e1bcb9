#include "core/parameter_write.h"

#include "core/request_common.h"
#include "modbus/hex_text.h"
#include "modbus/register_word.h"
#include "modbus/sensor_registers.h"
#include "serial/seriallink.h"

#include <algorithm>
#include <optional>

namespace ht2207k::core {

using namespace modbus;
using namespace serial;

namespace {

constexpr int kTempOffsetRow = 0;
constexpr int kHumidityOffsetRow = 1;
constexpr int kBaudRow = 2;

const char* const kNotNumericMessage =
    HT2207K_TEXT("core", "你输入的值有误，请输入0-9的数据，不能含字母！");
const char* const kOffsetRangeMessage =
    HT2207K_TEXT("core", "你输入的值有误，正确的值范围为-10到10!");
const char* const kBaudMessage =
    HT2207K_TEXT("core", "你输入的值有误，正确的值范围为2400,4800,9600或19200!");

bool isOffsetRow(int n) {
    return n == kTempOffsetRow || n == kHumidityOffsetRow;
}

// Exactly one of the sensor's rates, as typed: 9600.5 is none.
bool isSensorBaudValue(float x) {
    return std::ranges::any_of(kSensorBauds,
                               [x](int baud) { return x == static_cast<float>(baud); });
}

// The register word for row n, or the message that refuses the typed text.
struct Encoded {
    std::uint16_t word = 0;
    const char* refusal = nullptr; // set when the text cannot be sent
};

Encoded encodeValue(int n, const std::string& text) {
    // Beyond single-precision range counts as not a number at all.
    const std::optional<float> value = singleValue(text);
    if (!value)
        return {0, kNotNumericMessage};
    const float x = *value;

    if (isOffsetRow(n)) {
        // The sensor keeps offsets in hundredths.
        const std::optional<std::uint16_t> word = offsetWord(x);
        return word ? Encoded{*word, nullptr} : Encoded{0, kOffsetRangeMessage};
    }
    if (n == kBaudRow && !isSensorBaudValue(x))
        return {0, kBaudMessage};
    const std::optional<std::uint16_t> word = registerWord(x);
    return word ? Encoded{*word, nullptr} : Encoded{0, kNotNumericMessage};
}

} // namespace

void writeParameter(ConsoleState& state, ConsoleView& view, serial::SerialLink& link, int n) {
    if (n < 0 || n >= kParameterButtons)
        return;

    // Everything is checked before anything changes, so a refused entry leaves no trace.
    const Encoded value = encodeValue(n, view.text(txtValue(n + 2)));
    if (value.refusal) {
        view.messageBox(value.refusal);
        return;
    }
    const std::optional<std::uint8_t> station = wholeByteOf(view.text(TextBox::txtStationID));
    if (!station) {
        view.messageBox(kStationMessage);
        return;
    }

    state.OpMode = OpWriteParam;
    state.CmdHex.clear();
    view.setText(TextBox::txtState, "");

    prepareLink(link);

    const Frame frame =
        buildRequest(state, *station, kFnWriteSingle, parameterRegister(n), value.word);

    state.RecvLen = kShortReplyThreshold;
    link.setRThreshold(kShortReplyThreshold);

    state.CmdHex = requestText(frame);
    view.setText(TextBox::txtCommand, state.CmdHex);

    sendIfOpen(view, link, frame);
}

} // namespace ht2207k::core
