#include "core/read_request.h"

#include "core/request_common.h"
#include "modbus/hex_text.h"
#include "modbus/sensor_registers.h"
#include "serial/seriallink.h"

#include <optional>

namespace ht2207k::core {

using namespace modbus;
using namespace serial;

namespace {

// The sensor holds eight registers: a read asks for one to all of them.
constexpr double kMinCount = 1;
constexpr double kMaxCount = kRegisterCount;

const char* const kFunctionMessage = HT2207K_TEXT("core", "你输入的功能码格式有误!");
const char* const kCountMessage = HT2207K_TEXT("core", "你输入的数据长度格式有误!");
const char* const kStartMessage = HT2207K_TEXT("core", "你输入的起始地址格式有误!");
const char* const kCountRangeMessage =
    HT2207K_TEXT("core", "你输入的数据长度格式有误,正确的值应该为1-8!");
const char* const kPortClosedMessage = HT2207K_TEXT("core", "打开串口出错，请确定串口是否已被占用");

// The four frame bytes taken from the MODBUS fields, or the message that refuses them.
struct ReadFields {
    std::uint8_t station = 0;
    std::uint8_t function = 0;
    std::uint8_t start = 0;
    std::uint8_t count = 0;
    const char* refusal = nullptr;
};

// Each field is checked in full at its place in the order station, function, count, start,
// count range, so the first field that cannot go into its byte is the one reported. A byte
// out of range is refused rather than sent as 00: station 00 is the broadcast address.
ReadFields readFields(const ConsoleView& view) {
    const std::optional<std::uint8_t> station = wholeByteOf(view.text(TextBox::txtStationID));
    if (!station)
        return {.refusal = kStationMessage};

    // The function code is rounded, not cut: 3.5 goes out as 04.
    const std::optional<double> function = numericValue(view.text(TextBox::txtFunID));
    const std::optional<std::uint8_t> functionByte = function ? toByte(*function) : std::nullopt;
    if (!functionByte)
        return {.refusal = kFunctionMessage};

    const std::optional<double> count = wholePartOf(view.text(TextBox::txtDataLength));
    if (!count)
        return {.refusal = kCountMessage};

    const std::optional<std::uint8_t> start = wholeByteOf(view.text(TextBox::txtStartID));
    if (!start)
        return {.refusal = kStartMessage};

    if (*count < kMinCount || *count > kMaxCount)
        return {.refusal = kCountRangeMessage};

    return {.station = *station,
            .function = *functionByte,
            .start = *start,
            .count = static_cast<std::uint8_t>(*count)};
}

// A caption the console did not write reads as 0.
double captionValue(const ConsoleView& view, Label label) {
    return numericValue(view.caption(label)).value_or(0);
}

} // namespace

void readData(ConsoleState& state, ConsoleView& view, serial::SerialLink& link) {
    state.CmdHex.clear();

    const ReadFields fields = readFields(view);
    if (fields.refusal) {
        view.messageBox(fields.refusal);
        return;
    }

    view.setText(TextBox::txtState, "");

    view.setCaption(Label::lblCounter, numberText(captionValue(view, Label::lblCounter) + 1));

    // More notifications than cycles: hold this request back until the counts meet again.
    if (wholePart(captionValue(view, Label::lblErrCounter)) >
        wholePart(captionValue(view, Label::lblCounter)))
        return;

    if (!link.portOpen()) {
        view.messageBox(kPortClosedMessage);
        view.showIndicator(IndicatorState::NotConnected);
        state.PollOK = false;
        return;
    }

    view.showIndicator(IndicatorState::Busy);
    prepareLink(link);

    const Frame frame =
        buildRequest(state, fields.station, fields.function, fields.start, fields.count);

    state.RecvLen = static_cast<std::int16_t>(readReplyLength(fields.count));
    link.setRThreshold(state.RecvLen);
    state.OpMode = OpReadData;
    sendFrame(link, frame);

    state.CmdHex = requestText(frame);
    view.setText(TextBox::txtCommand, state.CmdHex);
}

} // namespace ht2207k::core
