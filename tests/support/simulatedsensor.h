#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// One ht2207k-sim child process serving a pseudo-terminal behind a fixed link path, so the
// tool's COM1 (HT2207K_COM1) keeps pointing at it across a restart. It logs every request and
// reply to a file beside the link; a test that fails prints that log when the sensor goes.
// Every wait is bounded; stop() and the destructor end exactly this process.
class SimulatedSensor {
public:
    SimulatedSensor();
    ~SimulatedSensor();
    SimulatedSensor(const SimulatedSensor&) = delete;
    SimulatedSensor& operator=(const SimulatedSensor&) = delete;

    // Starts the simulator with these options and waits until it serves; false on failure.
    bool start(const QStringList& options = {});
    // SIGTERM, then SIGKILL if it does not go within the bound.
    void stop();
    // Follows the process only while the event loop runs (QTRY_*), as the tool needs it to.
    bool running() const { return m_process.state() != QProcess::NotRunning; }

    // The path to give the tool as its COM1 device.
    QString linkPath() const { return m_dir.filePath("com1"); }
    // What the simulator wrote on stderr so far, every run of it, for a failing test's message.
    QString log() const;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
};
