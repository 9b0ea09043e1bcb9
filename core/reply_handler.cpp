#include "core/reply_handler.h"

#include "modbus/hex_text.h"
#include "serial/seriallink.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace ht2207k::core {

using namespace modbus;
using namespace serial;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kByteCountIndex = 2;
constexpr std::size_t kFirstRegisterIndex = 3;
constexpr std::size_t kEchoAddressIndex = 5; // an echo of 06 0B00 carries the address here
constexpr std::size_t kReplyAddressIndex = 0;

constexpr double kMaxReading = 65534; // FFFF above it is no reading and shows as 0
constexpr double kWordSpan = 65536;
// Temperature counts as negative above 20000 (200.00 degrees), the other signed registers
// only above 32768, so 32768 itself shows as 327.68.
constexpr double kTemperatureSignAbove = 20000;
constexpr double kSignAbove = 32768;

constexpr int kTemperatureField = 0;
constexpr int kLastOffsetField = 3;
constexpr int kBaudField = 4;

// Where the first register of the reply lands among the value fields: register s is shown in
// field s, so a read from start 1 puts the humidity into the humidity field.
double fieldOffset(const ConsoleView& view) {
    return wholePartOf(view.text(TextBox::txtStartID)).value_or(0);
}

void showRegister(ConsoleView& view, double t, double v) {
    if (v > kMaxReading)
        v = 0;
    if (t == kTemperatureField) {
        if (v > kTemperatureSignAbove)
            v -= kWordSpan;
        view.setText(txtValue(kTemperatureField), twoDecimalText(v / 100));
    } else if (t > kTemperatureField && t <= kLastOffsetField) {
        if (v > kSignAbove)
            v -= kWordSpan;
        view.setText(txtValue(static_cast<int>(t)), twoDecimalText(v / 100));
    } else if (t == kBaudField) {
        view.setText(txtValue(kBaudField), numberText(v));
    }
}

// Makes the passes byte 2 announces, but only over registers the reply holds in full: a cut
// reply leaves the remaining fields as they were rather than showing made-up values.
void decodeReadData(ConsoleView& view, const Bytes& reply) {
    if (reply.size() <= kByteCountIndex)
        return;
    const std::size_t bound = std::size_t{reply[kByteCountIndex]} + 1;
    const double offset = fieldOffset(view);
    double k = 0;
    for (std::size_t i = kFirstRegisterIndex; i <= bound && i + 1 < reply.size(); i += 2) {
        showRegister(view, k + offset, reply[i] * 256.0 + reply[i + 1]);
        ++k;
    }
}

void showAddress(ConsoleView& view, const Bytes& reply, std::size_t index) {
    if (index >= reply.size())
        return;
    const std::string address = numberText(reply[index]);
    view.setText(txtSetID(0), address);
    view.setText(TextBox::txtStationID, address);
}

} // namespace

void handleReply(ConsoleState& state, ConsoleView& view, serial::SerialLink& link) {
    if (state.RecvCount < std::numeric_limits<std::int32_t>::max())
        ++state.RecvCount;
    view.setCaption(Label::lblErrCounter, numberText(state.RecvCount));

    // Line errors and modem events only count; the light stays as it is.
    if (link.commEvent() != serial::SerialLink::kEvReceive)
        return;

    const Bytes reply = link.input();
    link.setInBufferCount(0);
    view.setText(TextBox::txtState, receivedText(reply));

    switch (state.OpMode) {
    case OpReadData:
        decodeReadData(view, reply);
        break;
    case OpChangeAddr:
        showAddress(view, reply, kEchoAddressIndex);
        break;
    case OpReadAddr:
        showAddress(view, reply, kReplyAddressIndex);
        break;
    default:
        break;
    }

    view.showIndicator(IndicatorState::Connected);
}

} // namespace ht2207k::core
