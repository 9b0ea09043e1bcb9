#pragma once

#include "consoledispatcher.h"
#include "consolewiring.h"
#include "frmmain.h"
#include "qtseriallink.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <QTest>
#include <QWidget>

// The tool as app/ builds it, in the test's process: the real window, the real link and the
// console between them, started as the program starts.
struct RunningTool {
    QtSerialLink link;
    frmMain window;
    ConsoleDispatcher console{window, link};

    RunningTool() {
        connectConsole(window, link, console);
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
    int count(const char* label) {
        return window.findChild<QWidget*>(label)->property("text").toInt();
    }
};
