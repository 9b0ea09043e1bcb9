#include "core/parameter_write.h"

#include "core/request_common.h"
#include "modbus/hex_text.h"
#include "serial/seriallink.h"

#include <optional>

namespace ht2207k::core {

using namespace modbus;
using namespace serial;

namespace {

constexpr int kTempOffsetRow = 0;
constexpr int kHumidityOffsetRow = 1;
constexpr int kBaudRow = 2;

constexpr std::uint8_t kParameterRegisterHigh = 0x0A; // 0A00 + 2n
constexpr double kWordSpan = 65536;
constexpr int kEchoLength = 6; // the sensor echoes the six leading bytes of a write

const char* const kNotNumericMessage = "你输入的值有误，请输入0-9的数据，不能含字母！";
const char* const kOffsetRangeMessage = "你输入的值有误，正确的值范围为-10到10!";
const char* const kBaudMessage = "你输入的值有误，正确的值范围为2400,4800,9600或19200!";
const char* const kStationMessage = "你输入的设备地址格式有误!";

bool isOffsetRow(int n) {
    return n == kTempOffsetRow || n == kHumidityOffsetRow;
}

bool isSensorBaud(float x) {
    return x == 2400.0f || x == 4800.0f || x == 9600.0f || x == 19200.0f;
}

// The register word for row n, or the message that refuses the typed text. The arithmetic
// is single precision on purpose: it decides where the halves and the wrap-around fall.
struct Encoded {
    std::uint16_t word = 0;
    const char* refusal = nullptr; // set when the text cannot be sent
};

Encoded encodeValue(int n, const std::string& text) {
    // Beyond single-precision range counts as not a number at all.
    const std::optional<float> value = singleValue(text);
    if (!value)
        return {0, kNotNumericMessage};
    float x = *value;

    if (isOffsetRow(n) && (x < -10.0f || x > 10.0f))
        return {0, kOffsetRangeMessage};
    if (n == kBaudRow && !isSensorBaud(x))
        return {0, kBaudMessage};

    if (isOffsetRow(n))
        x = x * 100.0f; // the sensor keeps offsets in hundredths
    if (x < 0.0f)
        x = x + static_cast<float>(kWordSpan); // two's complement on the wire

    double r = roundHalfEven(x);
    // A tiny negative offset lands on 65536 after the float sum: it is an offset of zero.
    if (isOffsetRow(n) && r == kWordSpan)
        r = 0;
    if (!(r >= 0 && r < kWordSpan))
        return {0, kNotNumericMessage};
    return {static_cast<std::uint16_t>(r), nullptr};
}

std::optional<std::uint8_t> stationByte(const std::string& text) {
    const std::optional<double> whole = wholePartOf(text);
    if (!whole)
        return std::nullopt;
    return toByte(*whole);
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
    const std::optional<std::uint8_t> station = stationByte(view.text(TextBox::txtStationID));
    if (!station) {
        view.messageBox(kStationMessage);
        return;
    }

    state.OpMode = OpWriteParam;
    state.CmdHex.clear();
    view.setText(TextBox::txtState, "");

    prepareLink(link);

    const std::uint16_t word = value.word;
    Frame frame{*station,
                kFnWriteSingle,
                kParameterRegisterHigh,
                static_cast<std::uint8_t>(2 * n),
                static_cast<std::uint8_t>(word / 256),
                static_cast<std::uint8_t>(word % 256),
                0,
                0};
    sealRequest(state, frame);

    state.RecvLen = kEchoLength;
    link.setRThreshold(kEchoLength);

    state.CmdHex = requestText(frame);
    view.setText(TextBox::txtCommand, state.CmdHex);

    sendIfOpen(view, link, frame);
}

} // namespace ht2207k::core
