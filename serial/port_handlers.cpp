#include "serial/port_handlers.h"

#include "core/request_common.h"
#include "serial/seriallink.h"

#include <cstdint>
#include <limits>
#include <optional>

namespace ht2207k::serial {

using namespace core;

namespace {

// Arms the link for any reply: notify on the first byte, input as a byte array.
void OpenOnComm(SerialLink& link) {
    link.setRThreshold(1);
    link.setInputMode(1);
}

// The baud rate a list text names, or nothing when the text is no number CommRate can hold.
std::optional<std::int16_t> baudRateOf(const std::string& text) {
    const auto value = numericValue(text);
    if (!value)
        return std::nullopt;
    const double rate = roundHalfEven(*value);
    if (rate < std::numeric_limits<std::int16_t>::min() ||
        rate > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    return static_cast<std::int16_t>(rate);
}

} // namespace

void portSelected(ConsoleState& state, ConsoleView& view, SerialLink& link) {
    if (link.portOpen())
        link.setPortOpen(false);

    const int index = view.portListIndex();
    if (index < 0) {
        view.messageBox(HT2207K_TEXT("core", "请选择端口"));
        return;
    }

    // The list position decides the COM number. A refused number leaves the previous one,
    // and CommNum follows whatever the link holds.
    link.setCommPort(index + 1);
    state.CommNum = static_cast<std::int16_t>(link.commPort());
    link.setSettings(lineSettings(state.CommRate));
    if (link.portOpen())
        return;

    // A port that cannot be opened is passed over; the next read reports it.
    link.setPortOpen(true);
    OpenOnComm(link);
    state.PollOK = true;
}

void baudSelected(ConsoleState& state, ConsoleView& view, SerialLink& link) {
    if (const auto rate = baudRateOf(view.baudListCurrentText()))
        state.CommRate = *rate;

    if (!link.portOpen()) {
        link.setSettings(lineSettings(state.CommRate));
        return;
    }
    link.setPortOpen(false);
    link.setSettings(lineSettings(state.CommRate));
    // Nothing to report here: a port that will not reopen shows red and stays closed, and
    // the next read says the port is closed.
    if (!link.setPortOpen(true))
        view.showIndicator(IndicatorState::NotConnected);
}

void openPort(ConsoleState& state, ConsoleView& view, SerialLink& link) {
    bool opened = false;
    if (link.portOpen()) {
        view.showIndicator(IndicatorState::Connected);
        link.setPortOpen(false);
        opened = link.setPortOpen(true);
    } else {
        link.setSettings(lineSettings(state.CommRate));
        view.showIndicator(IndicatorState::Connected);
        opened = link.setPortOpen(true);
    }
    if (!opened) {
        view.showIndicator(IndicatorState::NotConnected);
        view.messageBox(HT2207K_TEXT("core", "串口已打开或被占用！"), MessageIcon::Exclamation,
                        HT2207K_TEXT("core", "出错提示"));
    }
}

void closePort(ConsoleView& view, SerialLink& link) {
    view.showIndicator(IndicatorState::NotConnected);
    if (link.portOpen())
        link.setPortOpen(false);
}

} // namespace ht2207k::serial
