// The window with an audit trail against the simulated sensor: the real window, dispatcher
// and Qt serial link in this process, wired as --audit wires them, ht2207k-sim as a child.
// Each press of a 设置 button leaves one JSON line, with what the window last read from the
// register as before and the sensor's echo as read_back; the line carries no frame of its own.

#include "runningtool.h"
#include "sensoroncom1.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int kWait = 10000; // ms; a bound, not a pace

struct Audited {
    QTemporaryDir dir;
    QString path = dir.filePath("writes.jsonl");
    AuditTrail trail;

    bool open() { return trail.open(QFile::encodeName(path).toStdString()).ok(); }
    // Every line so far, each parsed as JSON (null where it is none).
    QList<QJsonObject> lines() const {
        QFile file(path);
        QList<QJsonObject> objects;
        if (!file.open(QIODevice::ReadOnly))
            return objects;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty())
                objects << QJsonDocument::fromJson(line).object();
        return objects;
    }
};

// The requests the simulator heard, in hex.
QStringList requestsHeard(const SimulatedSensor& sensor) {
    QStringList requests;
    static const QRegularExpression request(QStringLiteral("^ht2207k-sim: <- (.*)$"),
                                            QRegularExpression::MultilineOption);
    for (auto it = request.globalMatch(sensor.log()); it.hasNext();)
        requests << it.next().captured(1).trimmed();
    return requests;
}

// The frames the traffic log saw go out, in hex.
QStringList sent(TrafficLog& log, const QString& path) {
    QStringList frames;
    if (!log.waitWritten(std::chrono::milliseconds(kWait)))
        return frames;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return frames;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n'))
        if (line.section(',', 1, 1) == QLatin1String("TX") ||
            line.section(',', 1, 1) == QLatin1String("RX"))
            frames << line.section(',', 1, 2);
    return frames;
}

} // namespace

class AuditTest : public QObject {
    Q_OBJECT

private slots:
    void eachParameterWriteLeavesOneLineWithWhatTheSensorHeldBefore() {
        SensorOnCom1 com1;
        QVERIFY(com1.sensor.start({"--steady"}));
        Audited audited;
        QVERIFY(audited.open());
        // The traffic log under the audit holds every frame that reaches the line.
        TrafficLog traffic;
        QString error;
        QVERIFY2(traffic.open(audited.dir.filePath("traffic.csv"), &error), qPrintable(error));
        RunningTool tool(&traffic, &audited.trail, "A. Tech");
        QVERIFY(tool.link.portOpen());

        // Nothing read yet: before is not known.
        tool.type("txtValue_2", "0.5");
        tool.press("cmdSet_0");
        QTRY_COMPARE_WITH_TIMEOUT(audited.lines().size(), 1, kWait);
        // Each write after a read: before is what the read showed.
        const auto readThenSet = [&](const char* field, const QString& shown, const QString& value,
                                     const char* button, qsizetype lines) {
            tool.type(field, "");
            // The window holds a read back while it has had more replies than reads (a write's
            // echo is one, or two when it comes in parts): 单次 again, as the user does, until
            // one goes out.
            do
                tool.press("comDoOnce");
            while (tool.count("lblCounter") < tool.count("lblErrCounter"));
            QTRY_COMPARE_WITH_TIMEOUT(tool.text(field), shown, kWait);
            tool.type(field, value);
            tool.press(button);
            QTRY_COMPARE_WITH_TIMEOUT(audited.lines().size(), lines, kWait);
        };
        readThenSet("txtValue_2", "0.50", "-1.5", "cmdSet_0", 2);
        readThenSet("txtValue_3", "0.00", "-1.25", "cmdSet_1", 3);
        readThenSet("txtValue_4", "9600", "19200", "cmdSet_2", 4);
        if (QTest::currentTestFailed())
            return;

        const QList<QJsonObject> lines = audited.lines();
        QCOMPARE(lines.size(), 4);
        struct Expected {
            const char* reg;
            QJsonValue before, written;
        };
        const Expected expected[] = {{"0A00", QJsonValue::Null, 0.5},
                                     {"0A00", 0.5, -1.5},
                                     {"0A02", 0.0, -1.25},
                                     {"0A04", 9600, 19200}};
        for (int i = 0; i < 4; ++i) {
            const QJsonObject& line = lines[i];
            const QByteArray text = QJsonDocument(line).toJson(QJsonDocument::Compact);
            QCOMPARE(line.size(), 10);
            QCOMPARE(line["program"].toString(), QString("ht2207k"));
            QCOMPARE(line["operator"].toString(), QString("A. Tech"));
            QCOMPARE(line["port"].toString(), QString("COM1"));
            QCOMPARE(line["address"].toInt(), 1);
            QVERIFY2(line["time"].toString().contains(QRegularExpression(
                         R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d$)")),
                     text.constData());
            QCOMPARE(line["register"].toString(), QString(expected[i].reg));
            QVERIFY2(line["before"] == expected[i].before, text.constData());
            QVERIFY2(line["written"] == expected[i].written, text.constData());
            QVERIFY2(line["read_back"] == expected[i].written, text.constData());
            QCOMPARE(line["verified"].toBool(), true);
        }

        // On the line, exactly the window's own frames: four writes and three reads.
        const QStringList frames = sent(traffic, audited.dir.filePath("traffic.csv"));
        const QStringList tx = frames.filter(QRegularExpression("^TX,"));
        QCOMPARE(tx.filter(QRegularExpression("^TX,01 06 0A 0[024] ")).size(), 4);
        QCOMPARE(tx.filter(QRegularExpression("^TX,01 03 00 00 00 05 ")).size(), 3);
        QCOMPARE(tx.size(), 7);
    }

    // A write the sensor does not answer: its line says nothing came back, once the next
    // request goes out.
    void aWriteWithoutAnEchoIsNotVerified() {
        SensorOnCom1 com1;
        QVERIFY(com1.sensor.start({"--steady", "--drop", "1"}));
        Audited audited;
        QVERIFY(audited.open());
        RunningTool tool(nullptr, &audited.trail);
        tool.type("txtValue_3", "2");
        tool.press("cmdSet_1");
        QTRY_COMPARE_WITH_TIMEOUT(requestsHeard(com1.sensor).size(), 1, kWait);
        QCOMPARE(audited.lines().size(), 0);
        tool.press("comDoOnce");
        QTRY_COMPARE_WITH_TIMEOUT(audited.lines().size(), 1, kWait);
        const QJsonObject line = audited.lines().first();
        QCOMPARE(line["register"].toString(), QString("0A02"));
        QVERIFY(line["before"].isNull());
        QCOMPARE(line["written"].toDouble(), 2.0);
        QVERIFY(line["read_back"].isNull());
        QCOMPARE(line["verified"].toBool(), false);
    }
};

QTEST_MAIN(AuditTest)
#include "audit_e2e_test.moc"
