// A second Modbus master on the same simulated sensor: mbpoll (libmodbus) must read the same
// five registers that the tool shows, and a value either master writes must reach the other.
// The two take turns on the line: the tool closes its port while mbpoll runs.

#include "runningtool.h"
#include "sensoroncom1.h"

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <cstdio>
#include <optional>

namespace {

constexpr int kWait = 10000;      // ms; a bound, not a pace
constexpr int kSkipped = 77;      // CTest's SKIP_RETURN_CODE for this test
const QString kMbpoll = "mbpoll"; // Debian's package of the same name

// The line as the tool sets it, station 1, registers numbered from 0, one poll.
QStringList mbpollArgs(const QStringList& more) {
    return QStringList{"-m", "rtu", "-b", "9600", "-P", "none", "-a", "1", "-0", "-1", "-o", "2"} +
           more;
}

// Runs mbpoll to its end; its standard output, or nothing when it failed or overran the bound.
std::optional<QString> runMbpoll(const QStringList& args) {
    QProcess mbpoll;
    mbpoll.start(QStandardPaths::findExecutable(kMbpoll), args);
    if (!mbpoll.waitForFinished(kWait)) {
        mbpoll.kill();
        mbpoll.waitForFinished(kWait);
        return std::nullopt;
    }
    const QString out = QString::fromLocal8Bit(mbpoll.readAllStandardOutput());
    if (mbpoll.exitStatus() != QProcess::NormalExit || mbpoll.exitCode() != 0) {
        qWarning("mbpoll failed: %s%s", qPrintable(out),
                 qPrintable(QString::fromLocal8Bit(mbpoll.readAllStandardError())));
        return std::nullopt;
    }
    return out;
}

// The registers of mbpoll's hex listing ("[2]: 	0xFF6A"), in order.
QList<quint16> registersIn(const QString& listing) {
    static const QRegularExpression line(R"(^\[(\d+)\]:\s+0x([0-9A-Fa-f]{4})\s*$)",
                                         QRegularExpression::MultilineOption);
    QList<quint16> values;
    for (const QRegularExpressionMatch& m : line.globalMatch(listing))
        if (m.captured(1).toInt() == values.size())
            values.append(static_cast<quint16>(m.captured(2).toUInt(nullptr, 16)));
    return values;
}

// How a register reads in hundredths: 16-bit two's complement, as the sensor sends it.
QString hundredths(quint16 raw) {
    return QString::number(static_cast<qint16>(raw) / 100.0, 'f', 2);
}

} // namespace

class MbpollPeerTest : public QObject {
    Q_OBJECT

private slots:
    void mbpollReadsTheValuesTheToolShows() {
        SensorOnCom1 com1;
        QVERIFY(com1.sensor.start({"--steady", "--temperature", "-12.34", "--humidity", "45.67"}));
        const QString link = com1.sensor.linkPath();
        RunningTool tool;
        tool.type("txtValue_2", "-1.5");
        tool.press("cmdSet_0");
        QTRY_COMPARE_WITH_TIMEOUT(tool.text("txtState"), QString(" 01 06 0A 00 FF 6A 4B CD"),
                                  kWait);
        tool.press("Command1");
        QVERIFY(!tool.link.portOpen());

        // The humidity offset 2.50 from the other master: register 0A02, function 06.
        QVERIFY(runMbpoll(mbpollArgs({"-r", "2562", link, "250"})));
        const std::optional<QString> listing =
            runMbpoll(mbpollArgs({"-t", "4:hex", "-r", "0", "-c", "5", link}));
        QVERIFY(listing);
        const QList<quint16> registers = registersIn(*listing);
        QCOMPARE(registers.size(), 5);
        // What the simulator holds: its start values plus the offsets, two's complement.
        QCOMPARE(registers, (QList<quint16>{quint16(-1384), 4817, quint16(-150), 250, 9600}));

        tool.press("cmdCom");
        QVERIFY(tool.link.portOpen());
        tool.press("comDoOnce");
        QTRY_COMPARE_WITH_TIMEOUT(tool.text("txtValue_3"), hundredths(registers[3]), kWait);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(tool.text(qPrintable(QString("txtValue_%1").arg(i))),
                     hundredths(registers[i]));
        QCOMPARE(tool.text("txtValue_4"), QString::number(registers[4]));
    }
};

int main(int argc, char* argv[]) {
    if (QStandardPaths::findExecutable(kMbpoll).isEmpty()) {
        std::puts("mbpoll is not installed (Debian package mbpoll, which ./scripts/setup-deps.sh "
                  "installs): the peer check with a second Modbus master is skipped");
        return kSkipped;
    }
    QApplication app(argc, argv);
    MbpollPeerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "mbpoll_peer_test.moc"
