#include "cli/session.h"

#include "cli/error_text.h"
#include "cli/exit_status.h"
#include "cli/line_text.h"
#include "cli/message_text.h"
#include "cli/stop_signal.h"
#include "outputs/secret_text.h"
#include "serial/com_numbers.h"
#include "serial/net_address.h"
#include "serial/port_access.h"

#include <cerrno>
#include <cstdio>

namespace ht2207k::cli {

using namespace line;
using namespace outputs;

using namespace modbus;

using namespace serial;

namespace {

// Whether this user may open `device`, for the words of a failed open.
void noteAccess(PortError& error) {
    const PortAccess access = portAccess(error.device);
    error.noPermission = access.kind == PortAccess::NoPermission;
    if (error.noPermission)
        error.group = access.group;
}

} // namespace

void printError(const std::string& message) {
    std::fprintf(stderr, "ht2207k-cli: %s\n", withoutSecrets(message).c_str());
    std::fflush(stderr);
}

namespace {

// The device -p names, with `error` Ok, or why there is none to open.
PortError resolvedPort(const GlobalOptions& options) {
    PortError error;
    error.port = options.port;
    error.device = options.port;
    // COMn as the window resolves it, anything else as it stands.
    if (const std::optional<int> number = comNumber(options.port)) {
        error.device = comDevice(*number);
        if (error.device.empty()) {
            error.kind = PortError::NoComDevice;
            error.comNumber = *number;
            return error;
        }
    }
    // Checked before the lock and the open: a console keeps its settings and gets no byte. A
    // server's network port is no device of this machine.
    if (!isNetworkPort(options.port) && !options.force && isConsoleDevice(error.device)) {
        error.kind = PortError::Line;
        error.line.kind = LineError::Console;
    }
    return error;
}

} // namespace

PortError listenPortError(const GlobalOptions& options, ListenPort& port, std::string& device) {
    PortError error = resolvedPort(options);
    device = error.device;
    if (!error.ok())
        return error;
    error.line = port.open(error.device, options.baud, options.timeoutMs, stopFd());
    if (error.line.ok())
        return {};
    error.kind = PortError::Line;
    if (!isNetworkPort(options.port))
        noteAccess(error);
    return error;
}

PortError lineOpenError(const GlobalOptions& options, SensorLine& line, Trace watch) {
    PortError error = resolvedPort(options);
    if (!error.ok())
        return error;
    Trace trace = options.verbose ? Trace(printTrace) : Trace();
    if (watch)
        trace = [watch = std::move(watch), print = std::move(trace)](const TraceEvent& event) {
            watch(event);
            if (print)
                print(event);
        };
    error.line = line.open(
        {error.device, options.baud, options.timeoutMs, options.rs485, std::move(trace), stopFd()});
    if (error.line.ok())
        return {};
    error.kind = PortError::Line;
    if (!isNetworkPort(options.port))
        noteAccess(error);
    return error;
}

int openSensorLine(const GlobalOptions& options, SensorLine& line) {
    if (const PortError error = lineOpenError(options, line); !error.ok()) {
        // A stop during a server's connect is no fault of the port.
        if (stopRequested())
            return stoppedStatus();
        printError(portErrorText(error));
        return kExitPort;
    }
    if (!line.rs485Problem().ok())
        printError(lineErrorText(line.rs485Problem(), line.device()));
    return kExitDone;
}

int stoppedStatus(const std::string& what) {
    printError(what.empty() ? said("stopped by {1}", {stopSignalName()})
                            : said("stopped by {1}: {2}", {stopSignalName(), what}));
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
