// The window on a line behind an Ethernet serial server: the real window, dispatcher and link
// in this process; Debian's own ser2net as a child on 127.0.0.1 on a free port with a config of
// the test's own, its port on an ht2207k-sim pseudo-terminal; HT2207K_COM1 names the server as
// tcp://127.0.0.1:PORT (raw, the server's 9600 8N1 holds) or rfc2217://127.0.0.1:PORT (the
// window's baud list sets the line). ser2net missing skips the test (status 77). Every wait is
// bounded; each test stops the processes it started.

#include "boxwatcher.h"
#include "holdingprocess.h"
#include "loopback_server.h"
#include "refused_in_bound.h"
#include "runningtool.h"
#include "simulatedsensor.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

constexpr int kWait = 10000; // ms; a bound, not a pace

const QString kBusy = "串口已打开或被占用！";
const QString kPortClosed = "打开串口出错，请确定串口是否已被占用";

// The simulated sensor behind ser2net, which HT2207K_COM1 names for as long as this lives.
// Declare it before the tool, so the tool goes first.
struct ServedSensor {
    SimulatedSensor sensor;
    QTemporaryDir dir;
    LoopbackServer ser2net;
    std::string program = requireTool("ser2net");
    int port = freeLoopbackPort();
    bool telnet = false;

    ~ServedSensor() {
        ser2net.stop();
        qunsetenv("HT2207K_COM1");
    }

    QString url() const {
        return QStringLiteral("%1://127.0.0.1:%2").arg(telnet ? "rfc2217" : "tcp").arg(port);
    }

    // The simulator with `options`, then the server on its terminal; false, the test failed,
    // otherwise.
    bool start(bool overTelnet, const QStringList& options = {}) {
        telnet = overTelnet;
        if (!sensor.start(QStringList{"--steady"} + options) || !dir.isValid())
            return false;
        const QString pty = QFileInfo(sensor.linkPath()).canonicalFilePath();
        QFile config(dir.filePath("ser2net.yaml"));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        config.write(QStringLiteral("connection: &line\n"
                                    "  accepter: %1tcp,127.0.0.1,%2\n"
                                    "  connector: serialdev,%3,9600n81,local\n")
                         .arg(telnet ? "telnet(rfc2217)," : "")
                         .arg(port)
                         .arg(pty)
                         .toUtf8());
        config.close();
        qputenv("HT2207K_COM1", url().toUtf8());
        return startServer();
    }

    // In the foreground (-n), no UUCP locks in the system's lock folder (-u), its pid file in
    // the test's folder.
    bool startServer() {
        const std::string failure =
            ser2net.start(program,
                          {"-n", "-u", "-P", dir.filePath("ser2net.pid").toStdString(), "-c",
                           dir.filePath("ser2net.yaml").toStdString()},
                          port);
        if (!failure.empty())
            qWarning("ser2net: %s", failure.c_str());
        return failure.empty();
    }
};

// The simulator's steady 25.00 °C and 60.00 %RH unless told otherwise.
void readOnce(RunningTool& tool, const QString& baud, const QString& temperature = "25.00",
              const QString& humidity = "60.00") {
    tool.type("txtValue_4", "0");
    tool.press("comDoOnce");
    QTRY_COMPARE_WITH_TIMEOUT(tool.text("txtValue_4"), baud, kWait);
    QCOMPARE(tool.text("txtValue_0"), temperature);
    QCOMPARE(tool.text("txtValue_1"), humidity);
    QCOMPARE(tool.lampOnTop(), QString("imgConnected"));
}

void addKinds() {
    QTest::addColumn<bool>("telnet");
    QTest::newRow("raw tcp") << false;
    QTest::newRow("rfc2217") << true;
}

} // namespace

class NetworkPortWindowTest : public QObject {
    Q_OBJECT

private slots:
    void readsOnceAndCyclicallyTheSimulatorsValues_data() { addKinds(); }
    void readsOnceAndCyclicallyTheSimulatorsValues() {
        QFETCH(bool, telnet);
        ServedSensor served;
        QVERIFY(served.start(telnet, {"--temperature", "-12.34", "--humidity", "45.67"}));
        RunningTool tool;
        QVERIFY(tool.link.portOpen());
        readOnce(tool, "9600", "-12.34", "45.67");
        QVERIFY(!QTest::currentTestFailed());

        tool.type("txtValue_0", "");
        tool.type("txtTimerSet", "100");
        tool.press("cmdOneM");
        QTRY_VERIFY_WITH_TIMEOUT(tool.count("lblErrCounter") >= 6, kWait);
        tool.press("cmdStopOnce");
        QTRY_COMPARE_WITH_TIMEOUT(tool.count("lblErrCounter"), tool.count("lblCounter"), kWait);
        QCOMPARE(tool.text("txtValue_0"), QString("-12.34"));
        QCOMPARE(tool.text("txtValue_1"), QString("45.67"));
        QCOMPARE(tool.lampOnTop(), QString("imgConnected"));
    }

    // localhost is in every /etc/hosts.
    void aServerNamedByItsHostNameIsReached() {
        ServedSensor served;
        QVERIFY(served.start(true));
        qputenv("HT2207K_COM1", QStringLiteral("rfc2217://localhost:%1").arg(served.port).toUtf8());
        RunningTool tool;
        QVERIFY(tool.link.portOpen());
        readOnce(tool, "9600");
    }

    void theBaudListSetsTheServersLineOverRfc2217() {
        ServedSensor served;
        QVERIFY(served.start(true, {"--baud", "19200"}));
        RunningTool tool;
        QVERIFY(tool.link.portOpen());
        // The server's 9600 holds until the window sets the line: the sensor hears nothing.
        tool.press("comDoOnce");
        QTRY_VERIFY2_WITH_TIMEOUT(
            served.sensor.log().contains("no reply: line at 9600 baud, sensor at 19200"),
            qPrintable(served.sensor.log()), kWait);

        tool.chooseBaud("19200");
        QVERIFY(tool.link.portOpen());
        readOnce(tool, "19200");
    }

    // The link's settings reach an open line at once, as on a device; the window itself
    // reopens the port for a new rate.
    void settingsGivenToTheOpenLinkReachTheServersLine() {
        ServedSensor served;
        QVERIFY(served.start(true, {"--baud", "19200"}));
        RunningTool tool;
        QVERIFY(tool.link.portOpen());
        tool.link.setSettings("19200,N,8,1");
        QVERIFY(tool.link.portOpen());
        readOnce(tool, "19200");
    }

    void aServerThatTurnsTheWindowAwayIsABusyPort_data() { addKinds(); }
    void aServerThatTurnsTheWindowAwayIsABusyPort() {
        QFETCH(bool, telnet);
        ServedSensor served;
        QVERIFY(served.start(telnet));
        RunningTool first;
        QVERIFY(first.link.portOpen());
        {
            // ser2net takes a second client's connection, says the port is in use and closes.
            RunningTool second;
            expectPortRefused(second);
            // The port list's choice passes over it without a word, as over a busy device.
            BoxWatcher boxes;
            second.choosePort(0);
            QVERIFY(!second.link.portOpen());
            QCOMPARE(boxes.texts(), QStringList());
        }
        QVERIFY(!QTest::currentTestFailed());
        readOnce(first, "9600");
    }

    void aServerWhosePortTheCliHoldsIsABusyPort_data() { addKinds(); }
    void aServerWhosePortTheCliHoldsIsABusyPort() {
        QFETCH(bool, telnet);
        ServedSensor served;
        QVERIFY(served.start(telnet));
        HoldingProcess cli;
        cli.process.start(QStringLiteral(HT2207K_CLI_PATH),
                          {"-p", served.url(), "watch", "-i", "50"});
        QVERIFY2(cli.process.waitForStarted(kWait) && cli.firstReading(),
                 cli.process.readAllStandardError());
        RunningTool tool;
        expectPortRefused(tool);
    }

    void aServerThatCannotBeReachedIsABusyPortWithinTheBound_data() {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<bool>("silent");
        QTest::newRow("raw tcp, refused") << "tcp" << false;
        QTest::newRow("rfc2217, refused") << "rfc2217" << false;
        // Its connections wait in the listen queue: no Telnet answer ever comes.
        QTest::newRow("rfc2217, silent") << "rfc2217" << true;
    }
    void aServerThatCannotBeReachedIsABusyPortWithinTheBound() {
        QFETCH(QString, scheme);
        QFETCH(bool, silent);
        int port = 0;
        const int listener = silent ? listenOnLoopback(4, port) : -1;
        if (!silent)
            port = freeLoopbackPort();
        QVERIFY(port > 0);
        qputenv("HT2207K_COM1", QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(port).toUtf8());
        expectRefusedWithinTheOpenBound();
        qunsetenv("HT2207K_COM1");
        if (listener >= 0)
            ::close(listener);
    }

    void thePortListEntryNamesTheServer_data() { addKinds(); }
    void thePortListEntryNamesTheServer() {
        QFETCH(bool, telnet);
        ServedSensor served;
        QVERIFY(served.start(telnet));
        RunningTool tool;
        QCOMPARE(tool.portTip(0), QStringLiteral("串口服务器 127.0.0.1:%1（%2）")
                                      .arg(served.port)
                                      .arg(telnet ? "RFC 2217" : "TCP 原始数据"));
    }

    void anAddressWithoutHostAndPortIsNamedSoAndDoesNotOpen() {
        qputenv("HT2207K_COM1", "rfc2217://gateway");
        {
            RunningTool tool;
            expectPortRefused(tool);
            QCOMPARE(tool.portTip(0),
                     QString("rfc2217://gateway：地址应为 tcp://主机:端口 或 rfc2217://主机:端口"));
        }
        qunsetenv("HT2207K_COM1");
    }

    // An offset of -0.01 is FF FF in the write and in its echo, and in every reply after it,
    // where the window shows it as 0.00 (FFFF is no reading), as on a device.
    void iacGoesBothWaysOverRfc2217AndTheTrafficLogHoldsTheLinesBytes() {
        ServedSensor served;
        QVERIFY(served.start(true, {"--temperature", "-0.01", "--humidity", "45.67"}));
        QTemporaryDir dir;
        TrafficLog log;
        QString error;
        QVERIFY2(log.open(dir.filePath("traffic.csv"), &error), qPrintable(error));
        RunningTool tool(&log);
        tool.type("txtValue_2", "-0.01");
        tool.press("cmdSet_0");
        QTRY_COMPARE_WITH_TIMEOUT(tool.text("txtState"), QString(" 01 06 0A 00 FF FF 8B A2"),
                                  kWait);
        tool.type("txtValue_2", "0");
        readOnce(tool, "9600", "-0.02", "45.67");
        QCOMPARE(tool.text("txtState"), QString(" 01 03 0A FF FE 11 D7 FF FF 00 00 25 80 25 C7"));
        QCOMPARE(tool.text("txtValue_2"), QString("0.00"));
        QVERIFY2(served.sensor.log().contains("01 06 0A 00 FF FF 8B A2"),
                 qPrintable(served.sensor.log()));

        QVERIFY(log.waitWritten(std::chrono::milliseconds(kWait)));
        QFile file(dir.filePath("traffic.csv"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList rows = QString::fromUtf8(file.readAll()).split('\n');
        rows.removeAll(QString());
        QCOMPARE(rows.size(), 5); // the header, the write and its echo, the read and its reply
        QCOMPARE(rows[1].section(',', 1), QString("TX,01 06 0A 00 FF FF 8B A2,,,,,"));
        QCOMPARE(rows[2].section(',', 1), QString("RX,01 06 0A 00 FF FF 8B A2,,,,,"));
        QCOMPARE(rows[4].section(',', 1, 2), "RX," + tool.text("txtState").mid(1));
    }

    void aServerGoneWhilePollingIsAPulledAdapterAndTheOpenButtonOpensItOnceBack_data() {
        addKinds();
    }
    void aServerGoneWhilePollingIsAPulledAdapterAndTheOpenButtonOpensItOnceBack() {
        QFETCH(bool, telnet);
        ServedSensor served;
        QVERIFY(served.start(telnet));
        RunningTool tool;
        BoxWatcher boxes;
        tool.type("txtTimerSet", "50");
        tool.press("cmdOneM");
        QTRY_VERIFY_WITH_TIMEOUT(tool.count("lblErrCounter") >= 3, kWait);
        QVERIFY(served.ser2net.stop());
        QTRY_VERIFY_WITH_TIMEOUT(!tool.link.portOpen(), kWait);
        // The first tick to find the port gone says so once and holds polling back.
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts(), QStringList{kPortClosed}, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!tool.console.state().PollOK, kWait);
        tool.press("cmdStopOnce");
        QVERIFY(tool.window.isVisible());

        // Gone, the server is a port that does not open; back, the open button opens it.
        tool.press("cmdCom");
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts(), (QStringList{kPortClosed, kBusy}), kWait);
        QVERIFY(served.startServer());
        tool.press("cmdCom");
        QVERIFY(tool.link.portOpen());
        QCOMPARE(boxes.texts(), (QStringList{kPortClosed, kBusy}));
        readOnce(tool, "9600");
    }
};

QTEST_MAIN(NetworkPortWindowTest)
#include "netport_window_test.moc"
