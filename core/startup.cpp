#include "core/startup.h"

#include "core/request_common.h"
#include "serial/seriallink.h"

namespace ht2207k::core {

using namespace serial;

namespace {

// Startup looks for its entries among the first 24 of each list only.
constexpr int kListSearchEnd = 24;

} // namespace

void startup(ConsoleState& state, ConsoleView& view, serial::SerialLink& link) {
    view.setText(TextBox::txtStationID, "1");

    view.clearBaudList();
    for (const char* rate : {"2400", "4800", "9600", "19200"})
        view.addBaud(rate);

    state.CommNum = 1;
    view.setText(TextBox::txtDataLength, "5");
    state.CommRate = 9600;

    // Selecting runs the baud-selection handler, which applies the line settings.
    for (int i = 0; i < kListSearchEnd; ++i) {
        if (view.baudListText(i) == "9600") {
            view.selectBaud(i);
            break;
        }
    }

    link.setCommPort(1);
    link.setInputMode(1);
    link.setInputLen(0);
    link.setInBufferCount(0);
    link.setOutBufferCount(0);
    link.setSThreshold(0);
    link.setRThreshold(1);
    link.setInputMode(1);
    link.setSettings(lineSettings(state.CommRate));

    // Selecting runs the port-selection handler, which opens the port; a port that cannot
    // be opened is passed over silently there.
    const std::string port = "COM" + numberText(state.CommNum);
    for (int i = 0; i < kListSearchEnd; ++i) {
        if (view.portListText(i) == port) {
            view.selectPort(i);
            break;
        }
    }

    state.PollOK = true;
}

} // namespace ht2207k::core
