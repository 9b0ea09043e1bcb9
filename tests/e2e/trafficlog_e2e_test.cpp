// The tool with a traffic log against the simulated sensor: the real window, dispatcher and
// Qt serial link in this process, wired as --log wires them, ht2207k-sim as a child. The log
// holds each frame sent and each block received, with the values the window shows.

#include "runningtool.h"
#include "sensoroncom1.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int kWait = 10000; // ms; a bound, not a pace

QStringList withDirection(const QStringList& lines, const QString& direction) {
    return lines.filter(QRegularExpression("^[^,]*," + direction + ","));
}

// Reads every 250 ms. Each reply is to come before the next tick, or the next request
// discards it: the interval leaves the simulator ample time for it, also on a busy machine.
void startPolling(RunningTool& tool) {
    tool.type("txtTimerSet", "250");
    tool.press("cmdOneM");
}

// The last read's reply comes after the stop; the counts then stand still.
void stopPolling(RunningTool& tool) {
    tool.press("cmdStopOnce");
    QTRY_COMPARE_WITH_TIMEOUT(tool.count("lblErrCounter"), tool.count("lblCounter"), kWait);
}

// "循环" sets both counts to 1 without a read; every tick after it sent one read.
void compareToCounts(RunningTool& tool, const QStringList& sent, const QStringList& received) {
    QCOMPARE(sent.size(), tool.count("lblCounter") - 1);
    QCOMPARE(received.size(), tool.count("lblErrCounter") - 1);
}

struct Logged {
    QTemporaryDir dir;
    QString path = dir.filePath("traffic.csv");
    TrafficLog log;

    bool open() {
        QString error;
        return log.open(path, &error);
    }
    // Every line written so far, once all are on the disk.
    QStringList lines() { return linesOf(path); }
    QStringList linesOf(const QString& name) {
        if (!log.waitWritten(std::chrono::milliseconds(kWait)))
            return {};
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList all = QString::fromUtf8(file.readAll()).split('\n');
        all.removeAll(QString());
        return all;
    }
    QStringList withDirection(const QString& direction) {
        return ::withDirection(lines(), direction);
    }
};

// Columns after the time.
QString afterTime(const QString& line) {
    return line.section(',', 1);
}

QString shownValues(RunningTool& tool) {
    QStringList values;
    for (int i = 0; i < 5; ++i)
        values << tool.text(qPrintable(QString("txtValue_%1").arg(i)));
    return values.join(',');
}

// How long ago the last request in the log went out, in ms.
qint64 lastSentAgo(const QStringList& lines) {
    const QStringList sent = withDirection(lines, "TX");
    if (sent.isEmpty())
        return 0;
    const QDateTime at = QDateTime::fromString(sent.last().section(',', 0, 0), Qt::ISODateWithMs);
    return at.isValid() ? at.msecsTo(QDateTime::currentDateTime()) : 0;
}

} // namespace

class TrafficLogTest : public QObject {
    Q_OBJECT

private slots:
    void aSingleReadLogsTheRequestAndTheReplyWithTheValuesShown() {
        SensorOnCom1 com1;
        QVERIFY(com1.sensor.start({"--steady", "--temperature", "-12.34", "--humidity", "45.67"}));
        Logged logged;
        QVERIFY(logged.open());
        RunningTool tool(&logged.log);
        QVERIFY(tool.link.portOpen());

        tool.press("comDoOnce");
        QTRY_COMPARE_WITH_TIMEOUT(tool.text("txtValue_4"), QString("9600"), kWait);
        const QStringList lines = logged.lines();
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QString::fromLatin1(kTrafficLogHeader));
        QCOMPARE(afterTime(lines[1]), QString("TX,01 03 00 00 00 05 85 C9,,,,,"));
        const QString rx = afterTime(lines[2]);
        QCOMPARE(rx.section(',', 0, 0), QString("RX"));
        QCOMPARE(" " + rx.section(',', 1, 1), tool.text("txtState")); // the bytes shown
        QCOMPARE(rx.section(',', 2), QString("-12.34,45.67,0.00,0.00,9600"));
        QCOMPARE(rx.section(',', 2), shownValues(tool));
        QVERIFY2(lines[1].contains(
                     QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d,)")),
                 qPrintable(lines[1]));

        // A parameter write's echo is no read: bytes only.
        tool.type("txtValue_2", "-1.5");
        tool.press("cmdSet_0");
        QTRY_COMPARE_WITH_TIMEOUT(logged.lines().size(), 5, kWait);
        QCOMPARE(afterTime(logged.lines()[4]), QString("RX,01 06 0A 00 FF 6A 4B CD,,,,,"));
    }

    void pollingLogsOneLinePerReadSentAndPerReplyReceived() {
        SensorOnCom1 com1;
        QVERIFY(com1.sensor.start());
        Logged logged;
        QVERIFY(logged.open());
        RunningTool tool(&logged.log);
        startPolling(tool);
        QTRY_VERIFY_WITH_TIMEOUT(tool.count("lblErrCounter") >= 8, kWait);
        stopPolling(tool);
        if (QTest::currentTestFailed())
            return;

        const QStringList sent = logged.withDirection("TX");
        const QStringList received = logged.withDirection("RX");
        compareToCounts(tool, sent, received);
        QCOMPARE(logged.lines().size(), 1 + sent.size() + received.size());
        for (const QString& line : received)
            QVERIFY2(line.contains(QRegularExpression(R"(,RX,01 03 0A( [0-9A-F]{2}){12},)"
                                                      R"(-?\d+\.\d\d,-?\d+\.\d\d,-?\d+\.\d\d,)"
                                                      R"(-?\d+\.\d\d,9600$)")),
                     qPrintable(line));
        QCOMPARE(received.last().section(',', 3), shownValues(tool));
    }

    // A rotation (logrotate's create, or a hand's mv) moves the log away while the window
    // polls: the lines after it start a new log at the path, with its header, and each line
    // is in one of the two, once.
    void pollingGoesOnIntoANewLogAfterARename() {
        SensorOnCom1 com1;
        QVERIFY(com1.sensor.start());
        Logged logged;
        QVERIFY(logged.open());
        RunningTool tool(&logged.log);
        startPolling(tool);
        QTRY_VERIFY_WITH_TIMEOUT(tool.count("lblErrCounter") >= 4, kWait);
        const QString rotated = logged.path + ".1";
        QVERIFY(QFile::rename(logged.path, rotated));
        QTRY_VERIFY_WITH_TIMEOUT(logged.lines().size() >= 5, kWait);
        stopPolling(tool);
        if (QTest::currentTestFailed())
            return;

        QStringList all;
        for (const QString& name : {rotated, logged.path}) {
            QStringList lines = logged.linesOf(name);
            QVERIFY2(!lines.isEmpty(), qPrintable(name));
            QCOMPARE(lines.takeFirst(), QString::fromLatin1(kTrafficLogHeader));
            all += lines;
        }
        // Sent and received lines alternate across the two files, each read once.
        const QStringList sent = withDirection(all, "TX");
        const QStringList received = withDirection(all, "RX");
        compareToCounts(tool, sent, received);
        QCOMPARE(all.size(), sent.size() + received.size());
        for (qsizetype i = 0; i < all.size(); ++i)
            QVERIFY2(all[i].section(',', 1, 1) == (i % 2 == 0 ? "TX" : "RX"), qPrintable(all[i]));
        for (qsizetype i = 1; i < all.size(); ++i)
            QVERIFY2(all[i - 1].section(',', 0, 0) <= all[i].section(',', 0, 0),
                     qPrintable(all[i]));
    }

    // ht2207k-cli diag --from-log reads the window's log as it reads the line: as many reads,
    // and as many replies, as the window counted, the dropped ones timeouts.
    void diagFromTheLogCountsWhatTheWindowCounted() {
        SensorOnCom1 com1;
        QVERIFY(com1.sensor.start({"--drop", "0.3"}));
        Logged logged;
        QVERIFY(logged.open());
        RunningTool tool(&logged.log);
        startPolling(tool);
        QTRY_VERIFY_WITH_TIMEOUT(tool.count("lblCounter") >= 30, 4 * kWait);
        tool.press("cmdStopOnce");
        // Every read counted is in the log, and the last one's reply has had its time.
        QTRY_VERIFY_WITH_TIMEOUT(logged.lines().size() == 1 + (tool.count("lblCounter") - 1) +
                                                              (tool.count("lblErrCounter") - 1) &&
                                     lastSentAgo(logged.lines()) > 1000,
                                 kWait);
        const int sent = tool.count("lblCounter") - 1;
        const int received = tool.count("lblErrCounter") - 1;
        QVERIFY2(received < sent, "the simulator dropped no reply");

        QProcess diag;
        diag.start(QStringLiteral(HT2207K_CLI_PATH),
                   {"-t", "250", "-f", "json", "diag", "--from-log", logged.path});
        QVERIFY(diag.waitForFinished(kWait));
        const QByteArray err = diag.readAllStandardError();
        QCOMPARE(diag.exitCode(), 6); // lossy
        QVERIFY2(err.isEmpty(), err.constData());
        const QJsonObject report = QJsonDocument::fromJson(diag.readAllStandardOutput()).object();
        const QJsonObject outcomes = report["outcomes"].toObject();
        QCOMPARE(report["requests"].toInt(-1), sent);
        QCOMPARE(outcomes["ok"].toInt(-1), received);
        QCOMPARE(outcomes["timeout"].toInt(-1), sent - received);
        for (const char* other : {"crc", "short", "wrong_address", "exception", "implausible"})
            QCOMPARE(outcomes[other].toInt(-1), 0);
        QCOMPARE(report["late_replies"].toInt(-1), 0);
        QCOMPARE(report["baud"].toInt(), 9600); // the rate the readings show
        QCOMPARE(tool.count("lblCounter") - 1, sent);
    }
};

QTEST_MAIN(TrafficLogTest)
#include "trafficlog_e2e_test.moc"
