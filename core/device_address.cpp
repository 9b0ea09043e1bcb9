/*
 * Reads or changes a sensor's bus address with a single request, built and sent through the shared
 * request helpers. Neither function waits for the reply: OpMode tells handleReply which byte
 * carries the address, byte 0 after a read and byte 5 after a change. Both put the frame in
 * txtCommand even when the port is closed and nothing is sent.
 */
#include "core/device_address.h"

#include "core/request_common.h"
#include "modbus/hex_text.h"
#include "modbus/sensor_registers.h"
#include "serial/seriallink.h"

#include <optional>

namespace ht2207k::core {

using namespace modbus;
using namespace serial;

namespace {

// One register from the address read: address, 03, byte count, the register and the CRC.
constexpr int kAddressReplyLength = static_cast<int>(readReplyLength(kProbeCount));

} // namespace

void readAddress(ConsoleState& state, ConsoleView& view, serial::SerialLink& link) {
    state.OpMode = OpReadAddr;
    view.setText(TextBox::txtState, "");
    state.CmdHex.clear();

    prepareLink(link);

    const Frame frame =
        buildRequest(state, kProbeStation, kFnReadHolding, kProbeRegister, kProbeCount);
    state.RecvLen = kAddressReplyLength;

    state.CmdHex = requestText(frame);
    // Arming has to follow prepareLink, which sets the threshold to 0, and come before the send.
    link.setRThreshold(kShortReplyThreshold);
    view.setText(TextBox::txtCommand, state.CmdHex);
    sendIfOpen(view, link, frame);
}

void changeAddress(ConsoleState& state, ConsoleView& view, serial::SerialLink& link) {
    const std::optional<double> oldWhole = wholePartOf(view.text(txtSetID(0)));
    if (!oldWhole) {
        view.messageBox(HT2207K_TEXT("core", "你输入的原设备地址格式有误!"));
        return;
    }
    const std::optional<double> newWhole = wholePartOf(view.text(txtSetID(1)));
    if (!newWhole) {
        view.messageBox(HT2207K_TEXT("core", "你输入的目标设备地址格式有误!"));
        return;
    }

    // A range refusal below therefore leaves CmdHex empty, while a text that is not numeric leaves
    // it as it was.
    state.CmdHex.clear();

    // These are whole parts, so a typed 0.7 counts as 0 and is refused here.
    if (*oldWhole == 0 || *newWhole == 0) {
        view.messageBox(HT2207K_TEXT("core", "请指定正确的设备地址，正确值范围为1-250"));
        return;
    }
    // Only the new address is held to 1..250; an old one of 251..255 still goes out. Neither
    // may leave the byte, or the frame would be built from garbage.
    const std::optional<std::uint8_t> oldStation = toByte(*oldWhole);
    if (*newWhole > kMaxAddress || *newWhole < 0 || !oldStation) {
        view.messageBox(HT2207K_TEXT("core", "请指定正确的设备地址，正确值范围为1-250!"));
        return;
    }
    const auto newStation = static_cast<std::uint8_t>(*newWhole);

    // Set only once both addresses have passed, so a refusal does not change how a reply still due
    // is decoded.
    state.OpMode = OpChangeAddr;
    view.setText(TextBox::txtState, "");

    prepareLink(link);

    const Frame frame = buildRequest(state, *oldStation, kFnWriteSingle, kRegAddress, newStation);

    state.RecvLen = kShortReplyThreshold;
    state.CmdHex = requestText(frame);
    link.setRThreshold(state.RecvLen);
    view.setText(TextBox::txtCommand, state.CmdHex);
    sendIfOpen(view, link, frame);
}

} // namespace ht2207k::core
