#include "cli/commands.h"

#include "cli/error_text.h"
#include "cli/exit_status.h"
#include "cli/line_text.h"
#include "cli/message_text.h"
#include "cli/session.h"
#include "cli/stop_signal.h"
#include "cli/watch_outputs.h"
#include "line/address_state.h"
#include "serial/lost_pty.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <poll.h>
#include <utility>

namespace ht2207k::cli {

using namespace line;
using namespace outputs;

using namespace modbus;
using serial::isLostPty;
using serial::PtyTrail;
using serial::ptyTrail;

namespace {

using Clock = std::chrono::steady_clock;

// While the port is gone, a new open is tried at most this often, so -i 0 does not spin.
constexpr auto kReopenEvery = std::chrono::seconds(1);

// The open port, watched while the watch waits between cycles: a pulled adapter (a hang-up,
// an error) closes it at once, so its lock does not hold a device name that is gone until
// the next cycle, which may be minutes away.
class LineHangup : public WaitSource {
public:
    LineHangup(SensorLine& line, std::function<void()> lost)
        : m_line(line), m_lost(std::move(lost)) {}
    // A closed line has no descriptor, and is not watched.
    Interest interest() override { return {m_line.fd(), 0}; } // POLLHUP and POLLERR come alone
    void serve(short revents) override {
        if (revents & (POLLHUP | POLLERR | POLLNVAL))
            m_lost();
    }

private:
    SensorLine& m_line;
    std::function<void()> m_lost;
};

std::vector<WaitSource*> withLine(std::vector<WaitSource*> sources, WaitSource* line) {
    sources.push_back(line);
    return sources;
}

// One watch: the line, its sensors' states and the outputs they feed.
class Watch {
public:
    // `openError`: why the port did not open at the start, where the watch waits for it.
    Watch(const GlobalOptions& options, SensorLine& line, LineStatus& status,
          GatewayOutputs& outputs, const PortError& openError)
        : m_options(options), m_line(line), m_status(status), m_outputs(outputs),
          m_sources(outputs.waitSources()), m_idleSources(withLine(m_sources, &m_hangup)),
          m_lineUp(openError.ok()), m_openError(openError) {}

    // One cycle: every address that is due, in turn, the outputs' connections served between
    // two requests, so a long cycle keeps them alive.
    void cycle(long n) {
        if (!m_lineUp)
            reopen();
        for (AddressState& a : m_status.addresses) {
            if (stopRequested() || m_outputLost)
                return;
            if (isDue(a, n)) {
                ask(a, n);
                serveReady(m_sources);
            }
        }
    }
    // Sleeps until the cycle's start, serving the outputs meanwhile, or less when a stop is
    // requested; true when the time came.
    bool waitForCycle(Clock::time_point start) {
        return waitForStopOrDeadline(start, m_idleSources);
    }
    bool lineUp() const { return m_lineUp; }
    bool outputLost() const { return m_outputLost; }

private:
    void reopen() {
        // A pseudo-terminal's number goes to the next program that asks for a terminal: the
        // same path to the same number is not the line's until the link is made anew.
        if (m_lostPty && isLostPty(*m_lostPty, ptyTrail(m_line.device()))) {
            if (!m_lostPtySaid)
                printError(lostPtyText(m_line.device(), m_lostPty->pty));
            m_lostPtySaid = true;
            return;
        }
        const PortError error = lineOpenError(m_options, m_line);
        m_lineUp = error.ok();
        if (m_lineUp) {
            m_lostPty.reset();
            m_lostPtySaid = false;
            printError(said("the port is back: {1}", {m_line.device()}));
        } else if (error != m_openError)
            printError(said("{1}; trying again every cycle", {portErrorText(error)}));
        m_openError = error;
    }

    void ask(AddressState& a, long n) {
        ++m_requests;
        if (!m_lineUp) {
            recordFailure(a, n, ReplyError::LineError);
            return;
        }
        const auto sent = Clock::now();
        const Outcome outcome = cli::ask(m_line, readFrame(a.address), m_options.retries);
        if (outcome.stopped) {
            --m_requests; // a request cut short by the stop is not counted
            return;
        }
        if (outcome.ok()) {
            const StampedReading reading{std::chrono::system_clock::now(), a.address,
                                         readingIn(outcome.reply), m_status.port};
            if (recordAnswer(a, n, reading.reading, Clock::now() - sent, reading.time) ==
                ScheduleChange::Back)
                printError(said("address {1} answers again; it is asked every cycle",
                                {std::to_string(a.address)}));
            // Readings that go nowhere are not worth the polling: the watch ends, status 1.
            m_outputLost = !m_outputs.write(reading) || m_outputLost;
            return;
        }
        printError(said("request {1}: {2}",
                        {std::to_string(m_requests), failureMessage(outcome, m_line, a.address)}));
        if (recordFailure(a, n, outcome.error) == ScheduleChange::Slowed)
            printError(said("address {1} did not answer in {2} cycles; it is asked every {3}th "
                            "cycle until it answers",
                            {std::to_string(a.address), std::to_string(kSilentCycles),
                             std::to_string(kSilentEvery)}));
        // A pulled adapter: the port is opened anew, and COMn resolved anew, from the next
        // cycle on, as the adapter may come back as another device node.
        if (outcome.error == ReplyError::LineError)
            lineLost();
    }

    void lineLost() {
        if (!m_line.device().empty())
            m_lostPty = ptyTrail(m_line.device());
        m_line.close();
        m_lineUp = false;
        m_openError = {};
    }

    const GlobalOptions& m_options;
    std::optional<PtyTrail> m_lostPty; // where the lost line's path led, if to a pty
    bool m_lostPtySaid = false;
    SensorLine& m_line;
    LineStatus& m_status;
    GatewayOutputs& m_outputs;
    const std::vector<WaitSource*> m_sources;
    LineHangup m_hangup{m_line, [this] { lineLost(); }};
    const std::vector<WaitSource*> m_idleSources; // the outputs' and the line's hang-up
    bool m_lineUp = true;
    bool m_outputLost = false;
    PortError m_openError;
    long m_requests = 0;
};

} // namespace

int runWatch(const GlobalOptions& options, const WatchOptions& watch) {
    LineStatus status = lineOf(lineLabel(options), options.addresses);
    OutputError error;
    const std::unique_ptr<GatewayOutputs> outputs = watchOutputs(options, watch, status, error);
    if (!outputs) {
        printError(outputErrorText(error));
        return kExitUsage;
    }
    SensorLine line;
    PortError openError;
    if (watch.waitForPort) {
        // The adapter not plugged in yet is waited for as one pulled during the watch.
        openError = lineOpenError(options, line);
        if (!openError.ok())
            printError(
                said("{1}; waiting for it, trying again every second", {portErrorText(openError)}));
        else if (!line.rs485Problem().ok())
            printError(lineErrorText(line.rs485Problem(), line.device()));
    } else if (const int opened = openSensorLine(options, line); opened != kExitDone) {
        outputs->close(status);
        return opened;
    }

    Watch poller(options, line, status, *outputs, openError);
    const auto period = std::chrono::milliseconds(watch.intervalMs);
    auto start = Clock::now();
    for (long n = 0;
         !stopRequested() && !poller.outputLost() && (watch.count == 0 || n < watch.count); ++n) {
        if (n > 0 && !poller.waitForCycle(start))
            break;
        const auto began = Clock::now();
        poller.cycle(n);
        ++status.cycles;
        // A cycle longer than the period starts the next one at once and counts as late.
        start += period;
        const auto now = Clock::now();
        if (now > start) {
            if (period.count() > 0)
                ++status.lateCycles;
            start = now;
        }
        if (!poller.lineUp())
            start = std::max(start, began + kReopenEvery);
        outputs->cycleDone(status);
        // A cycle's readings reach standard output at its end: one that took no more ends it.
        if (!outputs->takesMore())
            break;
    }
    markAllDown(status);
    outputs->close(status);
    for (const std::string& summary : summaryLines(status))
        printError(summary);
    if (status.lostInFile > 0)
        printError(said("{1} did not reach {2}",
                        {counted(status.lostInFile, "{1} reading", "{1} readings"), watch.file}));
    const bool allAnswered = std::ranges::all_of(status.addresses, [](const AddressState& a) {
        return a.count(RequestOutcome::Ok) == a.total();
    });
    if (!allAnswered)
        return kExitNoReply;
    // A script that logs to a file must not read success when the file misses readings.
    return status.lostInFile > 0 ? kExitOutputLost : kExitDone;
}

} // namespace ht2207k::cli
