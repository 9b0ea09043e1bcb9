// The window as `ht2207k --lang en` (or HT2207K_LANG=en, as ctest runs this) shows it,
// wired to the console and the real link, with the simulated sensor as COM1: not a Chinese
// character in any text, tooltip, title or message box, and no text cut off by its control.
// ctest runs it at Qt's scale factors 1 and 1.5.

#include "boxwatcher.h"
#include "chinese_text.h"
#include "runningtool.h"
#include "sensoroncom1.h"
#include "text_room.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTest>

#include <functional>

namespace {

// Every text a widget shows or shows on request.
QStringList textsOf(QWidget* w) {
    QStringList texts{w->toolTip(), w->windowTitle(), w->property("text").toString()};
    if (auto* box = qobject_cast<QGroupBox*>(w))
        texts << box->title();
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i) << combo->itemData(i, Qt::ToolTipRole).toString();
    }
    return texts;
}

// The room a label's text has: its own width, less what a later sibling control covers of it
// on the same line (the address labels' boxes start inside their labels' rectangles).
int labelRoom(QLabel* label) {
    int room = label->contentsRect().width();
    const QRect at = label->geometry();
    for (auto* sibling : label->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (sibling != label && !qobject_cast<QLabel*>(sibling) && sibling->isVisible() &&
            sibling->geometry().intersects(at) && sibling->x() > at.x())
            room = std::min(room, sibling->x() - at.x());
    return room;
}

struct Trigger {
    const char* name;
    std::function<void(RunningTool&)> act;
};

// The address change's button is hidden, as in the window the tool replaced; its handler runs
// all the same when the button is clicked.
Trigger changingTheAddressWith(const char* name, const char* box, const char* value) {
    return {name, [box, value](RunningTool& t) {
                t.type(box, value);
                t.control<QPushButton>("cmdChangeID")->click();
            }};
}

} // namespace

class EnglishWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_com1 = std::make_unique<SensorOnCom1>();
        QVERIFY(m_com1->sensor.start({"--steady"}));
        // COM2: a device that is not there, for the port that cannot be opened.
        qputenv("HT2207K_COM2", "/nonexistent/ht2207k-no-port");
        // COM3 and COM4: a serial server's ports, one of them without HOST:PORT; neither is
        // opened here, so no server is needed.
        qputenv("HT2207K_COM3", "tcp://gateway:4001");
        qputenv("HT2207K_COM4", "rfc2217://gateway");
        m_tool = std::make_unique<RunningTool>();
        QVERIFY(QTest::qWaitForWindowExposed(&m_tool->window));
    }
    void cleanup() {
        m_tool.reset();
        qunsetenv("HT2207K_COM2");
        qunsetenv("HT2207K_COM3");
        qunsetenv("HT2207K_COM4");
        m_com1.reset();
    }

    void theWindowIsInEnglishAtTheScaleAskedFor() {
        QVERIFY(m_tool->languageUsed);
        QCOMPARE(m_tool->window.devicePixelRatioF(),
                 qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble());
        QCOMPARE(m_tool->control<QPushButton>("comDoOnce")->text(), QString("Once"));
    }

    void noWidgetTextTooltipOrTitleHoldsAChineseCharacter() {
        m_tool->portTip(0); // the port list's tooltips are read when it opens
        QStringList chinese;
        QList<QWidget*> widgets = m_tool->window.findChildren<QWidget*>();
        widgets << &m_tool->window;
        for (QWidget* w : widgets)
            for (const QString& text : textsOf(w))
                if (hasChinese(text))
                    chinese << QString("%1: %2").arg(w->objectName(), text);
        QVERIFY2(chinese.isEmpty(), qPrintable(chinese.join("; ")));
        QCOMPARE(m_tool->portTip(1), QString("/nonexistent/ht2207k-no-port: no such device"));
        QCOMPARE(m_tool->portTip(2), QString("serial server gateway:4001 (raw TCP)"));
        QCOMPARE(m_tool->portTip(3),
                 QString("rfc2217://gateway: the address should be tcp://HOST:PORT or "
                         "rfc2217://HOST:PORT"));
    }

    // Every label, button and box title, shown now or not, and each list's current entry, in its
    // control's room.
    void noTextIsCutOff() {
        QStringList cut;
        const auto check = [&cut](QWidget* control, const QString& text, int room) {
            const int needed = control->fontMetrics().horizontalAdvance(text);
            if (needed > room)
                cut << QString("%1 \"%2\" needs %3 px, has %4")
                           .arg(control->objectName(), text)
                           .arg(needed)
                           .arg(room);
        };
        for (auto* label : m_tool->window.findChildren<QLabel*>())
            if (!label->text().trimmed().isEmpty())
                check(label, label->text().trimmed(), labelRoom(label));
        for (auto* button : m_tool->window.findChildren<QPushButton*>())
            check(button, button->text(), captionRoom(button));
        for (auto* box : m_tool->window.findChildren<QGroupBox*>()) {
            QStyleOptionGroupBox option;
            option.initFrom(box);
            option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            option.text = box->title();
            const QRect frame = box->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                             QStyle::SC_GroupBoxContents, box);
            check(box, box->title(), frame.width() - 2 * box->fontMetrics().averageCharWidth());
        }
        for (auto* combo : m_tool->window.findChildren<QComboBox*>()) {
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.editable = combo->isEditable();
            const int room = combo->style()
                                 ->subControlRect(QStyle::CC_ComboBox, &option,
                                                  QStyle::SC_ComboBoxEditField, combo)
                                 .width();
            check(combo, combo->currentText(), room);
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join("; ")));
    }

    void everyMessageBoxIsInEnglish_data() {
        QTest::addColumn<int>("row");
        for (int i = 0; i < static_cast<int>(triggers().size()); ++i)
            QTest::newRow(triggers()[i].name) << i;
    }
    void everyMessageBoxIsInEnglish() {
        QFETCH(int, row);
        BoxWatcher watcher;
        triggers()[row].act(*m_tool);
        QTRY_COMPARE_WITH_TIMEOUT(watcher.boxes.size(), 1, 10000);
        const BoxWatcher::Box& box = watcher.boxes.first();
        QVERIFY2(!box.text.isEmpty() && !hasChinese(box.text), qPrintable(box.text));
        QVERIFY2(!hasChinese(box.title), qPrintable(box.title));
    }

private:
    // Each message box the console and the port handlers can show, through the window.
    static const std::vector<Trigger>& triggers() {
        static const std::vector<Trigger> all{
            {"address", [](RunningTool& t) { t.type("txtStationID", "x"), t.press("comDoOnce"); }},
            {"function code",
             [](RunningTool& t) { t.type("txtFunID", "x"), t.press("comDoOnce"); }},
            {"start", [](RunningTool& t) { t.type("txtStartID", "x"), t.press("comDoOnce"); }},
            {"count", [](RunningTool& t) { t.type("txtDataLength", "x"), t.press("comDoOnce"); }},
            {"count range",
             [](RunningTool& t) { t.type("txtDataLength", "9"), t.press("comDoOnce"); }},
            {"port closed", [](RunningTool& t) { t.press("Command1"), t.press("comDoOnce"); }},
            {"interval", [](RunningTool& t) { t.type("txtTimerSet", "x"), t.press("cmdOneM"); }},
            {"offset not a number",
             [](RunningTool& t) { t.type("txtValue_2", "abc"), t.press("cmdSet_0"); }},
            {"offset range",
             [](RunningTool& t) { t.type("txtValue_3", "20"), t.press("cmdSet_1"); }},
            {"baud rate",
             [](RunningTool& t) { t.type("txtValue_4", "1234"), t.press("cmdSet_2"); }},
            {"write address",
             [](RunningTool& t) { t.type("txtStationID", "x"), t.press("cmdSet_0"); }},
            changingTheAddressWith("old address", "txtSetID_0", "x"),
            changingTheAddressWith("new address", "txtSetID_1", "x"),
            changingTheAddressWith("address zero", "txtSetID_1", "0"),
            changingTheAddressWith("address range", "txtSetID_1", "300"),
            {"no port chosen", [](RunningTool& t) { t.choosePort(-1); }},
            {"port in use", [](RunningTool& t) { t.choosePort(1), t.press("cmdCom"); }},
        };
        return all;
    }

    std::unique_ptr<SensorOnCom1> m_com1;
    std::unique_ptr<RunningTool> m_tool;
};

QTEST_MAIN(EnglishWindowTest)
#include "english_window_test.moc"
