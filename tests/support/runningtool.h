#pragma once

#include "serial/audited_link.h"
#include "serial/loggedlink.h"
#include "serial/qtseriallink.h"
#include "serial/trafficlog.h"
#include "ui/consoledispatcher.h"
#include "ui/consolewiring.h"
#include "ui/frmmain.h"
#include "ui/trafficlogging.h"
#include "ui/windowlanguage.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace ht2207k::serial;
using namespace ht2207k::core;

// The tool as app/ builds it, in the test's process: the real window, the real link and the
// console between them, started as the program starts; with a traffic log, as --log starts it,
// and an audit trail, as --audit starts it.
struct RunningTool {
    // The language as the program chooses it without --lang (HT2207K_LANG), before the window
    // takes its texts.
    bool languageUsed = useWindowLanguage(ht2207k::language::chosenLanguage(std::nullopt)
                                              .value_or(ht2207k::language::Language::Chinese));
    QtSerialLink link;
    std::unique_ptr<LoggedLink> logged;
    std::unique_ptr<AuditedLink> audited;
    frmMain window;
    ConsoleDispatcher console;

    explicit RunningTool(TrafficLog* log = nullptr, AuditTrail* audit = nullptr,
                         const std::string& operatorName = "operator")
        : logged(log ? std::make_unique<LoggedLink>(link, *log) : nullptr),
          audited(audit ? std::make_unique<AuditedLink>(logged ? static_cast<SerialLink&>(*logged)
                                                               : link,
                                                        *audit, "ht2207k", operatorName, nullptr)
                        : nullptr),
          console(window, audited  ? static_cast<SerialLink&>(*audited)
                          : logged ? static_cast<SerialLink&>(*logged)
                                   : link) {
        connectConsole(window, link, console);
        if (logged)
            logRepliesAsShown(console, window, *logged);
        window.show();
        console.runStartup();
    }

    template <typename T = QWidget> T* control(const char* name) {
        return window.findChild<T*>(name);
    }
    QString text(const char* name) {
        if (auto* box = control<QPlainTextEdit>(name))
            return box->toPlainText();
        return control<QLineEdit>(name)->text();
    }
    void type(const char* name, const QString& text) { control<QLineEdit>(name)->setText(text); }
    void press(const char* button) { QTest::mouseClick(control(button), Qt::LeftButton); }
    // As the user choosing an entry from the drop-down list.
    void choosePort(int index) {
        auto* ports = control<QComboBox>("Combo1");
        ports->setCurrentIndex(index);
        emit ports->activated(index);
    }
    // As the user choosing an entry of the baud list.
    void chooseBaud(const QString& baud) {
        auto* bauds = control<QComboBox>("Combo2");
        const int index = bauds->findText(baud);
        QVERIFY(index >= 0);
        bauds->setCurrentIndex(index);
        emit bauds->activated(index);
    }
    // Which of the three stacked lamps is in front.
    QString lampOnTop() { return control("Picture2")->childAt(30, 8)->objectName(); }
    // The port list's tooltip of an entry, as the list shows it when it opens.
    QString portTip(int index) {
        auto* ports = control<QComboBox>("Combo1");
        ports->showPopup();
        const QString tip = ports->itemData(index, Qt::ToolTipRole).toString();
        ports->hidePopup();
        return tip;
    }
    int count(const char* label) {
        return window.findChild<QWidget*>(label)->property("text").toInt();
    }
};
