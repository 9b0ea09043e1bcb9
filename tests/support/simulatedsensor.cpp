#include "simulatedsensor.h"

#include <QFile>
#include <QTest>

namespace {

constexpr int kStartWait = 10000; // ms
constexpr int kStopWait = 5000;   // ms

} // namespace

SimulatedSensor::SimulatedSensor() {
    m_process.setProgram(QStringLiteral(HT2207K_SIM_PATH));
    // A file, not a pipe: it holds everything even when the test stops turning the event loop,
    // and costs the test's process no memory.
    m_process.setStandardErrorFile(m_dir.filePath("sim.log"), QIODevice::Append);
}

SimulatedSensor::~SimulatedSensor() {
    stop();
    if (QTest::currentTestFailed())
        qInfo("ht2207k-sim's log:\n%s", qPrintable(log()));
}

bool SimulatedSensor::start(const QStringList& options) {
    if (!m_dir.isValid() || running())
        return false;
    QFile log(m_dir.filePath("sim.log"));
    if (log.open(QIODevice::Append))
        log.write("--- started with " + options.join(u' ').toLocal8Bit() + "\n");
    log.close();
    m_process.setArguments(QStringList{"--link", linkPath(), "--verbose"} + options);
    m_process.start();
    // The "serving" line comes once the link can be opened. Waited for with the event loop
    // turning, as the tool's own waits are: a start slowed down by a busy machine is no gap
    // of the tool's event loop, and the tool goes on working meanwhile.
    QByteArray out;
    return QTest::qWaitFor(
               [&] {
                   out += m_process.readAllStandardOutput();
                   return out.contains(" baud)\n") || m_process.state() == QProcess::NotRunning;
               },
               kStartWait) &&
           out.contains(" baud)\n");
}

void SimulatedSensor::stop() {
    if (!running())
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(kStopWait)) {
        m_process.kill();
        m_process.waitForFinished(kStopWait);
    }
}

QString SimulatedSensor::log() const {
    QFile file(m_dir.filePath("sim.log"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(no log: %1)").arg(file.errorString());
    return QString::fromLocal8Bit(file.readAll());
}
