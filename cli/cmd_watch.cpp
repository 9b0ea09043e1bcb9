#include "cli/commands.h"

#include "cli/exit_status.h"
#include "cli/reading_output.h"
#include "cli/session.h"
#include "cli/stop_signal.h"

#include <chrono>
#include <cstdio>

namespace ht2207k::cli {

using namespace modbus;

namespace {

struct Tally {
    long requests = 0;
    long answered = 0;
    long timeouts = 0;
    long badReplies = 0;
    long portErrors = 0;

    void count(ReplyError error) {
        ++requests;
        if (error == ReplyError::None)
            ++answered;
        else if (error == ReplyError::Timeout)
            ++timeouts;
        else if (error == ReplyError::LineError)
            ++portErrors;
        else
            ++badReplies;
    }
};

std::string counted(long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

void printSummary(const Tally& t) {
    std::string summary = "watch: " + counted(t.requests, "request", "requests") + ", " +
                          std::to_string(t.answered) + " answered, " +
                          counted(t.timeouts, "timeout", "timeouts") + ", " +
                          counted(t.badReplies, "bad reply", "bad replies");
    if (t.portErrors > 0)
        summary += ", " + counted(t.portErrors, "port error", "port errors");
    printError(summary);
}

} // namespace

int runWatch(const GlobalOptions& options, const WatchOptions& watch) {
    ReadingOutput output(options.format);
    if (!watch.file.empty()) {
        if (const std::string cause = output.appendTo(watch.file); !cause.empty()) {
            printError(cause);
            return kExitUsage;
        }
    }
    SensorLine line;
    if (const int status = openSensorLine(options, line); status != kExitDone)
        return status;

    Tally tally;
    const auto interval = std::chrono::milliseconds(watch.intervalMs);
    auto next = std::chrono::steady_clock::now();
    while (!stopRequested() && (watch.count == 0 || tally.requests < watch.count)) {
        if (tally.requests > 0 && !waitForStopOrDeadline(next))
            break;
        next += interval;
        const Outcome outcome = ask(line, readFrame(options.address), options.retries);
        if (outcome.stopped)
            break; // a request cut short by the stop is not counted
        tally.count(outcome.error);
        if (outcome.ok()) {
            // Readings that go nowhere are not worth the polling: the watch ends, status 1.
            if (!output.write(
                    {std::chrono::system_clock::now(), options.address, readingIn(outcome.reply)}))
                break;
        } else {
            printError("request " + std::to_string(tally.requests) + ": " +
                       failureMessage(outcome, line, options.address));
            // An adapter pulled and plugged back in is a new device node: open it again.
            if (outcome.error == ReplyError::LineError) {
                if (const std::string cause = line.reopen(options.baud); !cause.empty())
                    printError("cannot open " + line.device() + " again: " + cause);
            }
        }
        // After a long stall the next request goes out at once, not in a burst.
        next = std::max(next, std::chrono::steady_clock::now());
    }
    printSummary(tally);
    if (output.lostInFile() > 0)
        printError(counted(output.lostInFile(), "reading", "readings") + " did not reach " +
                   watch.file);
    if (tally.answered != tally.requests)
        return kExitNoReply;
    // A script that logs to a file must not read success when the file misses readings.
    return output.lostInFile() > 0 ? kExitOutputLost : kExitDone;
}

} // namespace ht2207k::cli
