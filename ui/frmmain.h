#pragma once

#include "core/console_view.h"

#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

namespace Ui {
class frmMain;
}

class QLabel;
class QLineEdit;
class QPlainTextEdit;

class CompactComboStyle;

// The tool's only window. It shows what the console tells it and reports every user action as
// a signal; it never touches the serial port itself.
class frmMain : public QWidget, public ht2207k::core::ConsoleView {
    Q_OBJECT

public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    std::string text(ht2207k::core::TextBox box) const override;
    void setText(ht2207k::core::TextBox box, const std::string& text) override;
    std::string caption(ht2207k::core::Label label) const override;
    void setCaption(ht2207k::core::Label label, const std::string& caption) override;
    void showIndicator(ht2207k::core::IndicatorState state) override;
    void messageBox(const std::string& text,
                    ht2207k::core::MessageIcon icon = ht2207k::core::MessageIcon::None,
                    const std::string& title = {}) override;
    int portListIndex() const override;
    std::string portListText(int index) const override;
    void selectPort(int index) override;
    void clearBaudList() override;
    void addBaud(const std::string& text) override;
    std::string baudListText(int index) const override;
    std::string baudListCurrentText() const override;
    void selectBaud(int index) override;
    void setTimerInterval(int milliseconds) override;
    void setTimerEnabled(bool enabled) override;

    // Tooltip texts of the port-list entries COM1 to COMcount; asked each time the list opens,
    // since adapters come and go.
    void setPortDescriber(std::function<QStringList(int count)> describe);

signals:
    void readDataPressed();          // comDoOnce "单次"
    void startPollingPressed();      // cmdOneM "循环"
    void stopPollingPressed();       // cmdStopOnce "停止"
    void setParameterPressed(int n); // cmdSet(n) "设置"
    void readAddressPressed();       // cmdReadAdd "读地址"
    void changeAddressPressed();     // cmdChangeID "执行"
    void openPortPressed();          // cmdCom "打开串口"
    void closePortPressed();         // Command1 "关闭串口"
    void portChosen();               // the user chose an entry of Combo1
    void baudChosen();               // the user chose an entry of Combo2
    void portSelectedByConsole();    // the console selected an entry of Combo1
    void baudSelectedByConsole();    // the console selected an entry of Combo2
    void timerExpired();             // Timer2

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectControls();
    void keepTypingFromChoosing();
    void applyTimer();
    void refreshPortTooltips();

    std::unique_ptr<Ui::frmMain> m_ui;
    std::unique_ptr<CompactComboStyle> m_comboStyle;
    std::array<QLineEdit*, static_cast<int>(ht2207k::core::TextBox::txtCommand)> m_lineBoxes{};
    QTimer m_timer2;
    int m_timerInterval = 0;
    bool m_timerEnabled = false;
    std::function<QStringList(int count)> m_describePorts;
};
