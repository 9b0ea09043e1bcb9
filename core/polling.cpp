#include "core/polling.h"

#include "core/read_request.h"

namespace ht2207k::core {

namespace {

constexpr double kMinInterval = 50;    // milliseconds
constexpr double kMaxInterval = 60000; // milliseconds
// The cycle count restarts, with the received count, once it passes this.
constexpr double kMaxCycleCount = 65535;

} // namespace

void startPolling(ConsoleState& state, ConsoleView& view) {
    // The counts restart even when the interval is then rejected.
    view.setCaption(Label::lblCounter, "1");
    view.setCaption(Label::lblErrCounter, "1");
    state.RecvCount = 1;

    // The bounds apply to the whole part, so 60000.6 passes and then rounds to 60001.
    const auto whole = wholePartOf(view.text(TextBox::txtTimerSet));
    if (!whole || *whole < kMinInterval || *whole > kMaxInterval) {
        view.messageBox(
            HT2207K_TEXT("core", "你输入的定时时长格式有误，应该为数字，值范围为50-60000!"));
        return;
    }

    state.PollOK = true;
    const double interval = *numericValue(view.text(TextBox::txtTimerSet));
    view.setTimerInterval(static_cast<int>(roundHalfEven(interval)));
    view.setTimerEnabled(true);
}

void stopPolling(ConsoleView& view) {
    view.setTimerEnabled(false);
}

void pollTick(ConsoleState& state, ConsoleView& view, serial::SerialLink& link) {
    if (!isNumeric(view.text(TextBox::txtDataLength)))
        view.setText(TextBox::txtDataLength, "1");

    const auto cycles = numericValue(view.caption(Label::lblCounter));
    if (cycles && *cycles > kMaxCycleCount) {
        view.setCaption(Label::lblCounter, "0");
        state.RecvCount = 0;
        view.setCaption(Label::lblErrCounter, "0");
    }

    if (state.PollOK)
        readData(state, view, link);
}

} // namespace ht2207k::core
