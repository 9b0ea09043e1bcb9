#pragma once

#include <string>

// Marks a text the console hands to the view: in core it is the Chinese text itself, and the
// window shows it translated in the given context ("core"). lupdate finds it as
// QT_TRANSLATE_NOOP (-tr-function-alias QT_TRANSLATE_NOOP+=HT2207K_TEXT); core stays without Qt.
#define HT2207K_TEXT(context, text) text

namespace ht2207k::core {

// The text boxes the console reads and writes, by their control names. The control arrays
// txtValue(0..7) and txtSetID(0..1) are consecutive so that txtValue(n) can index them.
enum class TextBox {
    txtStationID,
    txtFunID,
    txtStartID,
    txtDataLength,
    txtValue0,
    txtValue1,
    txtValue2,
    txtValue3,
    txtValue4,
    txtValue5,
    txtValue6,
    txtValue7,
    txtSetID0,
    txtSetID1,
    txtTimerSet,
    txtCommand, // sent data
    txtState,   // received data
};

constexpr int kValueBoxes = 8;

// txtValue(n), n in 0..7.
constexpr TextBox txtValue(int n) {
    return static_cast<TextBox>(static_cast<int>(TextBox::txtValue0) + n);
}
// txtSetID(n), n in 0..1.
constexpr TextBox txtSetID(int n) {
    return static_cast<TextBox>(static_cast<int>(TextBox::txtSetID0) + n);
}

enum class Label {
    lblCounter,    // cycle count: requests started
    lblErrCounter, // received count: notifications delivered
};

// The status light.
enum class IndicatorState {
    Connected,    // green, imgConnected
    Busy,         // yellow, ImgYellow
    NotConnected, // red, imgNotConnected
};

enum class MessageIcon { None, Exclamation };

// The window operations the console uses. Texts are UTF-8. The console runs on the window's
// event thread and calls these one at a time.
class ConsoleView {
public:
    virtual ~ConsoleView() = default;

    virtual std::string text(TextBox box) const = 0;
    virtual void setText(TextBox box, const std::string& text) = 0;

    virtual std::string caption(Label label) const = 0;
    virtual void setCaption(Label label, const std::string& caption) = 0;

    virtual void showIndicator(IndicatorState state) = 0;

    // Modal, one OK button; returns when the user has closed it. An empty title means the
    // application's title. Text and title are shown translated (context "core").
    virtual void messageBox(const std::string& text, MessageIcon icon = MessageIcon::None,
                            const std::string& title = {}) = 0;

    // Port list Combo1. Selecting an entry runs the port-selection handler, also when the
    // console selects it.
    virtual int portListIndex() const = 0;                 // -1 when none is selected
    virtual std::string portListText(int index) const = 0; // empty past the end
    virtual void selectPort(int index) = 0;

    // Baud list Combo2. Selecting runs the baud-selection handler in the same way.
    virtual void clearBaudList() = 0;
    virtual void addBaud(const std::string& text) = 0;
    virtual std::string baudListText(int index) const = 0; // empty past the end
    virtual std::string baudListCurrentText() const = 0;
    virtual void selectBaud(int index) = 0;

    // Poll timer Timer2. Each expiry while enabled runs the poll tick; interval 0 never expires.
    virtual void setTimerInterval(int milliseconds) = 0;
    virtual void setTimerEnabled(bool enabled) = 0;
};

} // namespace ht2207k::core
