#include "cli/commands.h"

#include "cli/diag_text.h"
#include "cli/error_text.h"
#include "cli/exit_status.h"
#include "cli/session.h"
#include "cli/stop_signal.h"
#include "outputs/standard_output.h"

#include <cstdlib>

namespace ht2207k::cli {

using namespace line;

namespace {

// sysfs, or a tree laid out like it for the tests.
std::string sysfsRoot() {
    const char* root = std::getenv("HT2207K_TEST_SYSFS_ROOT");
    return root && *root ? std::string(root) : std::string("/sys");
}

int printed(const DiagReport& report, const GlobalOptions& options, int status) {
    outputs::writeOut(options.format == Format::Json ? diagJson(report) : diagText(report));
    return status;
}

// The port did not open: what stands in the way, as findings where diag has one.
int portFailed(const PortError& error, DiagFacts facts, const GlobalOptions& options) {
    printError(portErrorText(error));
    if (error.kind == PortError::Line && error.line.kind == LineError::Locked &&
        error.line.lock.code == serial::LockProblem::InUse)
        facts.holder = error.line.lock;
    facts.noPermission = error.noPermission;
    facts.group = error.group;
    const DiagReport report = diagReport(std::move(facts));
    return report.findings.empty() ? kExitPort : printed(report, options, kExitPort);
}

} // namespace

int runDiag(const GlobalOptions& options, const DiagOptions& diag) {
    DiagFacts facts;
    facts.address = options.address;
    facts.baud = options.baud;
    SensorLine line;
    const PortError error = lineOpenError(options, line, [&facts](const TraceEvent& event) {
        if (event.kind == TraceEvent::LateDropped)
            facts.lateBytes += static_cast<long>(event.bytes.size());
    });
    facts.latency = serial::usbLatency(error.ok() ? line.device() : error.device, sysfsRoot());
    if (!error.ok())
        return portFailed(error, std::move(facts), options);
    if (!line.rs485Problem().ok())
        printError(lineErrorText(line.rs485Problem(), line.device()));

    const modbus::Frame request = readFrame(options.address);
    for (long i = 0; i < diag.requests; ++i) {
        const Exchange exchange = line.exchange(request);
        if (exchange.stopped)
            return stoppedStatus(diagStoppedText(i));
        if (exchange.error == ReplyError::LineError) {
            printError(diagPortLostText(line.device(), i));
            return kExitPort;
        }
        ++facts.requests;
        const DiagOutcome outcome = diagOutcome(exchange);
        ++facts.outcomes[static_cast<std::size_t>(outcome)];
        if (outcome == DiagOutcome::Ok || outcome == DiagOutcome::Exception ||
            outcome == DiagOutcome::Implausible)
            facts.times.push_back(exchange.took);
        if (echoed(request, exchange.reply))
            ++facts.echoes;
    }
    const DiagReport report = diagReport(std::move(facts));
    if (!report.answered())
        return printed(report, options, kExitNoReply);
    return printed(report, options, report.findings.empty() ? kExitDone : kExitFindings);
}

} // namespace ht2207k::cli
