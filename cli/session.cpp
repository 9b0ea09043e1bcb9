#include "cli/session.h"

#include "cli/exit_status.h"
#include "cli/line_text.h"
#include "cli/stop_signal.h"
#include "outputs/secret_text.h"
#include "serial/comport.h"

#include <cerrno>
#include <cstdio>

namespace ht2207k::cli {

using namespace line;
using namespace outputs;

using namespace modbus;

using namespace serial;

namespace {

// The device -p names: COMn as the window resolves it, anything else as it stands.
std::string portDevice(const std::string& port, std::string& error) {
    const std::optional<int> number = comNumber(port);
    if (!number)
        return port;
    const std::string device = comPortDevice(*number).toStdString();
    if (device.empty())
        error = port + " is no device on this machine: set HT2207K_COM" + std::to_string(*number) +
                " to the device's path or give the path with -p; `ht2207k-cli ports` lists "
                "the COM numbers";
    return device;
}

std::string accessHint(const std::string& device) {
    const PortAccess access = portAccess(QString::fromStdString(device));
    if (access.kind != PortAccess::NoPermission)
        return {};
    if (access.group.isEmpty())
        return "; check the permissions of the device";
    return "; join the group " + access.group.toStdString() + " (sudo adduser $USER " +
           access.group.toStdString() + ", then log in again)";
}

// "COM2 (/dev/ttyUSB0)", or the path as given.
std::string portNamed(const std::string& port, const std::string& device) {
    return device == port ? device : port + " (" + device + ")";
}

} // namespace

void printError(const std::string& message) {
    std::fprintf(stderr, "ht2207k-cli: %s\n", withoutSecrets(message).c_str());
    std::fflush(stderr);
}

std::string lineOpenError(const GlobalOptions& options, SensorLine& line) {
    std::string error;
    const std::string device = portDevice(options.port, error);
    if (!error.empty())
        return error;
    // Checked before the lock and the open: a console keeps its settings and gets no byte.
    if (!options.force && isConsole(QString::fromStdString(device)))
        return "cannot open " + portNamed(options.port, device) +
               ": it is the system console (/proc/consoles), not a sensor line; nothing was "
               "sent and its settings are unchanged (--force opens it all the same)";
    const std::string cause = line.open(
        {device, options.baud, options.timeoutMs, options.rs485, options.verbose, stopFd()});
    if (!cause.empty())
        return "cannot open " + portNamed(options.port, device) + ": " + cause + accessHint(device);
    return {};
}

int openSensorLine(const GlobalOptions& options, SensorLine& line) {
    if (const std::string error = lineOpenError(options, line); !error.empty()) {
        printError(error);
        return kExitPort;
    }
    if (!line.rs485Note().empty())
        printError(line.rs485Note());
    return kExitDone;
}

int stoppedStatus(const std::string& what) {
    printError(std::string("stopped by ") + stopSignalName() + (what.empty() ? "" : ": " + what));
    return stopExitStatus();
}

std::optional<SensorReading> readSensor(SensorLine& line, int address, int retries) {
    const Outcome outcome = ask(line, readFrame(address), retries);
    if (outcome.stopped)
        return std::nullopt;
    if (!outcome.ok()) {
        printError(failureMessage(outcome, line, address));
        return std::nullopt;
    }
    return readingIn(outcome.reply);
}

} // namespace ht2207k::cli
