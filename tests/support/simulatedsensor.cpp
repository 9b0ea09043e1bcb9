#include "simulatedsensor.h"

#include <QDeadlineTimer>

namespace {

constexpr int kStartWait = 10000; // ms
constexpr int kStopWait = 5000;   // ms

} // namespace

SimulatedSensor::SimulatedSensor() {
    m_process.setProgram(QStringLiteral(HT2207K_SIM_PATH));
}

SimulatedSensor::~SimulatedSensor() {
    stop();
}

bool SimulatedSensor::start(const QStringList& options) {
    if (!m_dir.isValid() || running())
        return false;
    m_process.setArguments(QStringList{"--link", linkPath()} + options);
    m_process.start();
    if (!m_process.waitForStarted(kStartWait))
        return false;
    // The "serving" line comes once the link can be opened.
    QByteArray out;
    const QDeadlineTimer deadline(kStartWait);
    while (!out.contains(" baud)\n") && !deadline.hasExpired()) {
        if (!m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            break;
        out += m_process.readAllStandardOutput();
    }
    return out.contains(" baud)\n");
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

QString SimulatedSensor::log() {
    m_log += QString::fromLocal8Bit(m_process.readAllStandardError());
    return m_log;
}
