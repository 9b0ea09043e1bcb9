/*
 * Counts how one sensor answers repeated reads, live on the port or from a saved log, and prints a
 * report. Both ways fill a DiagFacts and end in reported(), where answers and findings choose the
 * exit status. A port that fails to open goes through portFailed(), which reports what was learned
 * up to then. A stop or a port lost during the requests ends the run without a report.
 */
#include "cli/commands.h"

#include "cli/diag_replay.h"
#include "cli/diag_text.h"
#include "cli/error_text.h"
#include "cli/exit_status.h"
#include "cli/session.h"
#include "cli/stop_signal.h"
#include "outputs/standard_output.h"
#include "serial/net_address.h"

#include <cstdlib>
#include <map>
#include <optional>
#include <vector>

namespace ht2207k::cli {

using namespace line;
using serial::isNetworkPort;

namespace {

// sysfs, or a tree laid out like it for the tests.
std::string sysfsRoot() {
    const char* root = std::getenv("HT2207K_TEST_SYSFS_ROOT");
    // A variable that is set but empty counts as unset, so the root is not an empty path.
    return root && *root ? std::string(root) : std::string("/sys");
}

int printed(const DiagReport& report, const GlobalOptions& options, int status) {
    outputs::writeOut(options.format == Format::Json ? diagJson(report) : diagText(report));
    return status;
}

// The port did not open: what stands in the way, as findings where diag has one.
int portFailed(const PortError& error, DiagFacts facts, const GlobalOptions& options) {
    printError(portErrorText(error));
    // A lock gives a holder only when it is in use; after other lock failures the printed error
    // text has to be enough.
    if (error.kind == PortError::Line && error.line.kind == LineError::Locked &&
        error.line.lock.code == serial::LockProblem::InUse)
        facts.holder = error.line.lock;
    facts.noPermission = error.noPermission;
    facts.group = error.group;
    const DiagReport report = diagReport(std::move(facts));
    // Findings add a report here but do not change the status: a port that did not open ends as
    // kExitPort either way.
    return report.findings.empty() ? kExitPort : printed(report, options, kExitPort);
}

int reported(const DiagReport& report, const GlobalOptions& options) {
    // Replies that came only after -t answered: their finding names the -t that takes them.
    if (!report.answered() && report.lateReplies() == 0)
        return printed(report, options, kExitNoReply);
    // With no answer in time but 3 late replies, this line is reached, and the findings decide.
    return printed(report, options, report.findings.empty() ? kExitDone : kExitFindings);
}

// The same count from a log: no port, so none of the port's findings.
int diagFromLog(const GlobalOptions& options, const std::string& path) {
    DiagReplay replay(options.timeoutMs);
    const DiagLogError error = readDiagLog(
        path, [&replay](const LoggedBytes& logged) { replay.add(logged); }, stopRequested);
    if (error.code == DiagLogError::Stopped)
        return stoppedStatus(diagLogText(path, error));
    if (!error.ok()) {
        printError(diagLogText(path, error));
        return kExitUsage;
    }
    std::map<int, DiagFacts> byAddress = replay.finish();
    std::vector<int> addresses;
    for (const auto& [address, facts] : byAddress)
        addresses.push_back(address);
    // One report covers one sensor: a log with addresses 3 and 17 and no address given lists both
    // and ends here.
    if (!options.addressGiven && addresses.size() > 1) {
        printError(diagLogAddressesText(path, addresses));
        return kExitUsage;
    }
    // With no reads in the log this falls back to options.address, so the lookup below fails and
    // the message is chosen there.
    const int address =
        options.addressGiven || addresses.empty() ? options.address : addresses.front();
    const auto found = byAddress.find(address);
    if (found == byAddress.end()) {
        printError(diagLogNoReadsText(path, options.addressGiven ? std::optional<int>(address)
                                                                 : std::nullopt));
        return kExitNoReply;
    }
    DiagFacts facts = std::move(found->second);
    if (options.baudGiven)
        facts.baud = options.baud;
    return reported(diagReport(std::move(facts)), options);
}

} // namespace

int runDiag(const GlobalOptions& options, const DiagOptions& diag) {
    if (!diag.fromLog.empty())
        return diagFromLog(options, diag.fromLog);
    DiagFacts facts;
    facts.address = options.address;
    facts.baud = options.baud;
    facts.timeoutMs = options.timeoutMs;
    SensorLine line;
    const PortError error = lineOpenError(options, line, [&facts](const TraceEvent& event) {
        if (event.kind == TraceEvent::LateDropped)
            facts.lateBytes += static_cast<long>(event.bytes.size());
    });
    // A server's port has no adapter of ours, nor a lock or a device's permissions to look at.
    if (!isNetworkPort(options.port))
        facts.latency = serial::usbLatency(error.ok() ? line.device() : error.device, sysfsRoot());
    if (!error.ok())
        return portFailed(error, std::move(facts), options);
    // Reported but not fatal: the requests are still sent.
    if (!line.rs485Problem().ok())
        printError(lineErrorText(line.rs485Problem(), line.device()));
    line.setHearLate(true);

    const modbus::Frame request = readFrame(options.address);
    // Each request is one exchange without a retry, since a miss is itself what is being counted.
    // A stop during the fourth exchange reports i = 3, the requests finished before it.
    for (long i = 0; i < diag.requests; ++i) {
        const Exchange exchange = line.exchange(request);
        if (exchange.stopped)
            return stoppedStatus(diagStoppedText(i));
        if (exchange.error == ReplyError::LineError) {
            printError(diagPortLostText(line.device(), i));
            return kExitPort;
        }
        countTry(facts, request, exchange);
    }
    return reported(diagReport(std::move(facts)), options);
}

} // namespace ht2207k::cli
