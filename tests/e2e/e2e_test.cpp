// The tool as a technician uses it, against the simulated sensor: the real window, dispatcher
// and Qt serial link in this process, ht2207k-sim as a child on a pseudo-terminal behind
// HT2207K_COM1. Every wait is bounded; each test stops the simulator it started.

#include "boxwatcher.h"
#include "runningtool.h"
#include "sensoroncom1.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QTest>

namespace {

constexpr int kWait = 10000; // ms; a bound, not a pace

const QString kPortClosed = "打开串口出错，请确定串口是否已被占用";
const QString kStartupRead = "01 03 00 00 00 05 85 C9 ";

} // namespace

class EndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void startupOpensCom1AndASingleReadShowsTheSensorsValues() {
        SensorOnCom1 com1;
        // As the demo runs it: replies take as long as on a real line at 9600 baud.
        QVERIFY(com1.sensor.start(
            {"--steady", "--line-time", "--temperature", "-12.34", "--humidity", "45.67"}));
        RunningTool tool;
        QVERIFY(tool.link.portOpen());

        tool.press("comDoOnce");
        QTRY_COMPARE_WITH_TIMEOUT(tool.text("txtValue_4"), QString("9600"), kWait);
        QCOMPARE(tool.text("txtValue_0"), QString("-12.34"));
        QCOMPARE(tool.text("txtValue_1"), QString("45.67"));
        QCOMPARE(tool.text("txtValue_2"), QString("0.00"));
        QCOMPARE(tool.text("txtValue_3"), QString("0.00"));
        QCOMPARE(tool.text("txtCommand"), kStartupRead);
        QCOMPARE(tool.text("txtState").size(), 15 * 3);
        QCOMPARE(tool.lampOnTop(), QString("imgConnected"));
        QCOMPARE(tool.count("lblCounter"), 1);
        QCOMPARE(tool.count("lblErrCounter"), 1);
    }

    void aWrittenTemperatureOffsetIsReadBackAndAddedToTheTemperature() {
        SensorOnCom1 com1;
        QVERIFY(com1.sensor.start({"--steady"}));
        RunningTool tool;
        tool.type("txtValue_2", "-1.5");
        tool.press("cmdSet_0");
        QTRY_COMPARE_WITH_TIMEOUT(tool.text("txtState"), QString(" 01 06 0A 00 FF 6A 4B CD"),
                                  kWait);

        tool.type("txtValue_2", "0");
        tool.press("comDoOnce");
        QTRY_COMPARE_WITH_TIMEOUT(tool.text("txtValue_2"), QString("-1.50"), kWait);
        QCOMPARE(tool.text("txtValue_0"), QString("23.50")); // 25.00 measured
        QCOMPARE(tool.text("txtValue_3"), QString("0.00"));
    }

    void afterWriting19200TheSensorAnswersOnlyOnceTheBaudListFollows() {
        SensorOnCom1 com1;
        QVERIFY(com1.sensor.start({"--steady"}));
        RunningTool tool;
        tool.type("txtValue_4", "19200");
        tool.press("cmdSet_2");
        // The echo still comes at the old rate; the sensor changes over once it has left.
        QTRY_COMPARE_WITH_TIMEOUT(tool.text("txtState"), QString(" 01 06 0A 04 4B 00 FD 23"),
                                  kWait);

        tool.type("txtValue_4", "0");
        tool.press("comDoOnce");
        QTRY_VERIFY2_WITH_TIMEOUT(
            com1.sensor.log().contains("no reply: line at 9600 baud, sensor at 19200"),
            qPrintable(com1.sensor.log()), kWait);
        QCOMPARE(tool.count("lblCounter"), 1);
        QCOMPARE(tool.count("lblErrCounter"), 1); // the write's echo only
        QCOMPARE(tool.text("txtState"), QString());
        QCOMPARE(tool.text("txtValue_4"), QString("0"));
        QCOMPARE(tool.lampOnTop(), QString("ImgYellow"));

        tool.chooseBaud("19200");
        QVERIFY(tool.link.portOpen());
        tool.press("comDoOnce");
        QTRY_COMPARE_WITH_TIMEOUT(tool.text("txtValue_4"), QString("19200"), kWait);
        QCOMPARE(tool.text("txtValue_0"), QString("25.00"));
        QCOMPARE(tool.count("lblErrCounter"), 2);
    }

    void readingTheAddressOfASensorAt7MakesTheNextReadGoToStation7() {
        SensorOnCom1 com1;
        QVERIFY(com1.sensor.start({"--steady", "--address", "7"}));
        RunningTool tool;
        tool.press("cmdReadAdd");
        QTRY_COMPARE_WITH_TIMEOUT(tool.text("txtSetID_0"), QString("7"), kWait);
        QCOMPARE(tool.text("txtStationID"), QString("7"));
        QCOMPARE(tool.text("txtCommand"), QString("FA 03 00 00 00 01 91 81 "));

        // A sensor at 7 answers nothing else: values in the fields prove the read reached it.
        tool.press("comDoOnce");
        QTRY_COMPARE_WITH_TIMEOUT(tool.text("txtValue_0"), QString("25.00"), kWait);
        QVERIFY(tool.text("txtCommand").startsWith("07 03 00 00 00 05 "));
        QVERIFY(tool.text("txtState").startsWith(" 07 03 0A "));
    }

    void pollingShowsEveryAnsweredReadInBothCounts() {
        SensorOnCom1 com1;
        QVERIFY(com1.sensor.start());
        RunningTool tool;
        QSignalSpy ticks(&tool.window, &frmMain::timerExpired);
        QSignalSpy replies(&tool.link, &QtSerialLink::notified);
        // Sampled right after each tick's read has gone out: that read is the only one not
        // answered yet, so after n answered reads the cycle count shows n + 2 and the
        // received count n + 1. That holds while every reply comes before the next tick: the
        // interval leaves the simulator ample time for it, also on a busy machine.
        QList<QPair<int, int>> atTicks;
        connect(&tool.window, &frmMain::timerExpired, this, [&] {
            atTicks.append({tool.count("lblCounter"), tool.count("lblErrCounter")});
        });
        tool.type("txtTimerSet", "250");
        tool.press("cmdOneM");
        QCOMPARE(tool.count("lblCounter"), 1);
        QCOMPARE(tool.count("lblErrCounter"), 1);

        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 8, kWait); // about two seconds
        tool.press("cmdStopOnce");
        const int reads = ticks.count();
        QTRY_COMPARE_WITH_TIMEOUT(replies.count(), reads, kWait);
        QCOMPARE(tool.count("lblCounter"), reads + 1);
        QCOMPARE(tool.count("lblErrCounter"), reads + 1);
        for (int n = 0; n < atTicks.size(); ++n)
            QCOMPARE(atTicks[n], qMakePair(n + 2, n + 1));
        QCOMPARE(tool.lampOnTop(), QString("imgConnected"));
    }

    void aSensorVanishingWhilePollingLeavesTheToolRunningAndTheNextReadReportsIt() {
        SensorOnCom1 com1;
        QVERIFY(com1.sensor.start({"--steady", "--vanish-after", "5"}));
        RunningTool tool;
        BoxWatcher boxes;
        tool.type("txtTimerSet", "50");
        tool.press("cmdOneM");
        QTRY_VERIFY_WITH_TIMEOUT(!com1.sensor.running(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!tool.link.portOpen(), kWait);
        // The first tick to find the port gone says so once and holds polling back.
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts(), QStringList{kPortClosed}, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!tool.console.state().PollOK, kWait);
        tool.press("cmdStopOnce");
        QCOMPARE(tool.text("txtValue_0"), QString("25.00"));

        tool.press("comDoOnce");
        QCOMPARE(boxes.texts(), (QStringList{kPortClosed, kPortClosed}));
        QCOMPARE(tool.lampOnTop(), QString("imgNotConnected"));
        QVERIFY(tool.window.isVisible());
    }
};

QTEST_MAIN(EndToEndTest)
#include "e2e_test.moc"
