// The tool against a misbehaving sensor: the simulator with its fault options, the whole
// window, dispatcher and Qt serial link in this process. Whatever the line does, the tool
// must not crash or hang, the event loop must keep turning and memory must not grow.

#include "boxwatcher.h"
#include "loopwatch.h"
#include "runningtool.h"
#include "simulatedsensor.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

constexpr int kWait = 10000; // ms; a bound, not a pace
constexpr int kUnhurriedPollMs = 250;
// The event loop must turn within this, not counting the time the test waited for a CPU. The
// goal is 100 ms, and the benchmark reports the real figure; this bound is for a shared
// machine, where page faults and other tests' disk writes still stall us, and catches any
// blocking wait for the line.
constexpr qint64 kLongestGapBound = 1000; // ms
// The flood shows memory kept for what came: the bound is passed by 16 bytes kept per byte of
// garbage, or by 2.5 KiB per notification (one comes per 150-odd bytes). Resident memory moves
// by about 100 KiB from run to run, a tenth of the bound; a larger flood takes longer to show
// the same.
constexpr qint64 kFloodBytes = 64 * 1024;
constexpr int kFloodWait = 60000; // ms: the simulator sends about 32 KiB/s
constexpr long kMemoryGrowthBoundKiB = kFloodBytes * 16 / 1024;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true; // the sanitizer's quarantine makes RSS meaningless
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

} // namespace

class FaultsTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_sensor = std::make_unique<SimulatedSensor>();
        qputenv("HT2207K_COM1", m_sensor->linkPath().toLocal8Bit());
    }
    void cleanup() {
        m_sensor.reset();
        qunsetenv("HT2207K_COM1");
    }

    void damagedButCompleteRepliesAreStillDecoded_data() {
        QTest::addColumn<QStringList>("faults");
        // The console checks no CRC: the values are shown as they came.
        QTest::newRow("wrong CRC") << QStringList{"--corrupt-crc", "1"};
        // Each reply comes after the next two requests have gone out.
        QTest::newRow("late") << QStringList{"--late", "120"};
    }
    void damagedButCompleteRepliesAreStillDecoded() {
        QFETCH(QStringList, faults);
        QVERIFY(m_sensor->start(QStringList{"--steady"} + faults));
        RunningTool tool;
        LoopWatch loop;
        poll(tool);
        QTRY_VERIFY_WITH_TIMEOUT(tool.count("lblErrCounter") >= 10, kWait);
        QCOMPARE(tool.text("txtValue_0"), QString("25.00"));
        QCOMPARE(tool.text("txtValue_1"), QString("60.00"));
        QVERIFY(tool.count("lblErrCounter") <= tool.count("lblCounter"));
        expectResponsive(tool, loop);
    }

    void unfinishedRepliesChangeNothingAndPollingGoesOn_data() {
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<QString>("startAddress");
        // A cut reply never reaches the receive threshold; the next request discards it.
        QTest::newRow("cut short") << QStringList{"--truncate", "1"} << "0";
        QTest::newRow("missing") << QStringList{"--drop", "1"} << "0";
        // Registers 200 on are not there: the sensor answers 01 83 02 and its CRC, five
        // bytes, below the receive threshold of a read.
        QTest::newRow("exception") << QStringList{} << "200";
    }
    void unfinishedRepliesChangeNothingAndPollingGoesOn() {
        QFETCH(QStringList, faults);
        QFETCH(QString, startAddress);
        QVERIFY(m_sensor->start(QStringList{"--steady"} + faults));
        RunningTool tool;
        LoopWatch loop;
        tool.type("txtStartID", startAddress);
        // Each request discards what the last one left; two unfinished replies together can
        // reach the receive threshold, so the simulator gets ample time to answer each one
        // before the next goes out, also on a busy machine.
        poll(tool, kUnhurriedPollMs);
        QTRY_VERIFY_WITH_TIMEOUT(tool.count("lblCounter") >= 10, kWait);
        QCOMPARE(tool.count("lblErrCounter"), 1);
        QCOMPARE(tool.text("txtValue_0"), QString("0"));
        QCOMPARE(tool.text("txtState"), QString());
        QCOMPARE(tool.lampOnTop(), QString("ImgYellow"));
        QVERIFY(tool.link.bytesWaiting() < 15);
        expectResponsive(tool, loop);
    }

    void readsRecoverOnceTheStartAddressIsValidAgain() {
        QVERIFY(m_sensor->start({"--steady"}));
        RunningTool tool;
        tool.type("txtStartID", "200");
        poll(tool);
        QTRY_VERIFY_WITH_TIMEOUT(tool.count("lblCounter") >= 5, kWait);
        tool.type("txtStartID", "0");
        QTRY_COMPARE_WITH_TIMEOUT(tool.text("txtValue_0"), QString("25.00"), kWait);
        QCOMPARE(tool.text("txtValue_4"), QString("9600"));
    }

    void aFloodOfGarbageWhilePollingNeitherHangsNorGrowsMemory() {
        QVERIFY(m_sensor->start({"--steady", "--flood", "1"}));
        RunningTool tool;
        LoopWatch loop;
        // Every notification replaces the received-data box with what it took.
        qint64 received = 0;
        long warmKiB = 0;
        auto* state = tool.control<QPlainTextEdit>("txtState");
        connect(state, &QPlainTextEdit::textChanged, this, [&] {
            received += state->toPlainText().size() / 3;
            if (warmKiB == 0 && received >= kFloodBytes / 16)
                warmKiB = residentKiB();
        });
        poll(tool);
        QTRY_VERIFY_WITH_TIMEOUT(received >= kFloodBytes, kFloodWait);
        const long afterKiB = residentKiB();
        QSignalSpy ticks(&tool.window, &frmMain::timerExpired);
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 3, kWait); // still polling

        qInfo("flood: %lld bytes taken; resident %ld KiB after warm-up, %ld KiB after", received,
              warmKiB, afterKiB);
        if (!kSanitized)
            QVERIFY2(afterKiB - warmKiB < kMemoryGrowthBoundKiB,
                     qPrintable(QString("grew by %1 KiB").arg(afterKiB - warmKiB)));
        expectResponsive(tool, loop);
    }

    void aSensorThatVanishesIsFoundAgainThroughThePortList() {
        std::unique_ptr<RunningTool> tool;
        LoopWatch loop;
        BoxWatcher boxes;
        vanishWhilePolling(tool);
        if (QTest::currentTestFailed())
            return;

        tool->choosePort(0); // COM1 again: reopens and permits polling
        QVERIFY(tool->link.portOpen());
        QTRY_COMPARE_WITH_TIMEOUT(tool->text("txtValue_0"), QString("30.00"), kWait);
        expectResponsive(*tool, loop);
    }

    void aSensorThatVanishesIsFoundAgainThroughTheOpenButton() {
        std::unique_ptr<RunningTool> tool;
        LoopWatch loop;
        BoxWatcher boxes;
        vanishWhilePolling(tool);
        if (QTest::currentTestFailed())
            return;

        tool->press("cmdCom");
        QVERIFY(tool->link.portOpen());
        QCOMPARE(tool->lampOnTop(), QString("imgConnected"));
        // The open button leaves polling held back; the cycle button permits it again.
        tool->press("cmdOneM");
        QTRY_COMPARE_WITH_TIMEOUT(tool->text("txtValue_0"), QString("30.00"), kWait);
        QCOMPARE(boxes.texts(), QStringList{"打开串口出错，请确定串口是否已被占用"});
        expectResponsive(*tool, loop);
    }

private:
    static void poll(RunningTool& tool, int intervalMs = 50) {
        tool.type("txtTimerSet", QString::number(intervalMs));
        tool.press("cmdOneM");
    }

    static void expectResponsive(RunningTool& tool, const LoopWatch& loop) {
        qInfo("longest event-loop gap: %lld ms, %lld ms not waiting for a CPU, ended %lld ms "
              "after the watch began",
              loop.longestGap(), loop.longestOwnGap(), loop.longestOwnGapEnd());
        QVERIFY(tool.window.isVisible());
        QVERIFY2(loop.longestOwnGap() < kLongestGapBound,
                 qPrintable(QString("the event loop stood still for %1 ms (%2 ms in all)")
                                .arg(loop.longestOwnGap())
                                .arg(loop.longestGap())));
    }

    // Polls a sensor that goes away after a few requests, then brings a new one up on the
    // same path with the values cleared, so only a reopened port can fill them in again.
    void vanishWhilePolling(std::unique_ptr<RunningTool>& tool) {
        QElapsedTimer since;
        since.start();
        QVERIFY(m_sensor->start({"--steady", "--vanish-after", "5"}));
        qInfo("%lld ms: the sensor serves", since.elapsed());
        tool = std::make_unique<RunningTool>();
        poll(*tool);
        // Waiting in the event loop: the tool has to go on polling for the sensor to vanish.
        QTRY_VERIFY_WITH_TIMEOUT(!m_sensor->running(), kWait);
        qInfo("%lld ms: the sensor is gone", since.elapsed());
        QTRY_VERIFY_WITH_TIMEOUT(!tool->link.portOpen(), kWait);
        qInfo("%lld ms: the port is closed", since.elapsed());
        QTRY_VERIFY_WITH_TIMEOUT(!tool->console.state().PollOK, kWait);
        qInfo("%lld ms: polling is held back", since.elapsed());

        QVERIFY(m_sensor->start({"--steady", "--temperature", "30"}));
        qInfo("%lld ms: a new sensor serves", since.elapsed());
        QSignalSpy ticks(&tool->window, &frmMain::timerExpired);
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 3, kWait);
        QCOMPARE(tool->text("txtValue_0"), QString("25.00")); // nothing read meanwhile
        tool->type("txtValue_0", "0");
    }

    std::unique_ptr<SimulatedSensor> m_sensor;
};

QTEST_MAIN(FaultsTest)
#include "faults_test.moc"
