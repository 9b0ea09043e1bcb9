#include "cli/commands.h"

#include "cli/exit_status.h"
#include "cli/find_plan.h"
#include "cli/reading_output.h"
#include "cli/session.h"

#include <chrono>
#include <cstdio>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define STDERR_FILENO 2
#else
#include <unistd.h>
#endif

namespace ht2207k::cli {

using namespace modbus;

namespace {

// The progress line on a terminal, redrawn in place; nothing when stderr is a file or pipe.
class Progress {
public:
    Progress() : m_shown(isatty(STDERR_FILENO) != 0) {}
    ~Progress() { clear(); }

    void show(int baud, int address, int found, int secondsLeft) {
        if (!m_shown)
            return;
        std::fprintf(stderr, "\r\033[K%d baud, address %d, %d found, at most %d s left", baud,
                     address, found, secondsLeft);
        std::fflush(stderr);
        m_drawn = true;
    }
    void showAddressRead(int baud, int found) {
        if (!m_shown)
            return;
        std::fprintf(stderr, "\r\033[K%d baud, address read (station 250), %d found", baud, found);
        std::fflush(stderr);
        m_drawn = true;
    }
    void clear() {
        if (m_drawn)
            std::fputs("\r\033[K", stderr);
        m_drawn = false;
    }

private:
    bool m_shown;
    bool m_drawn = false;
};

struct Search {
    Search(const GlobalOptions& o, const FindOptions& f, SensorLine& l)
        : options(o), find(f), line(l) {}

    const GlobalOptions& options;
    const FindOptions& find;
    SensorLine& line;
    ReadingOutput output{options.format};
    Progress progress;
    int found = 0;

    // Prints the sensor at `address` with a full reading; false when it gave none.
    bool report(int address) {
        const Outcome outcome = ask(line, readFrame(address), options.retries);
        if (!outcome.ok())
            return false;
        progress.clear();
        output.write({std::chrono::system_clock::now(), address, readingIn(outcome.reply)});
        ++found;
        return true;
    }

    void scan(std::size_t baudIndex) {
        const int baud = find.bauds[baudIndex];
        const std::vector<int> later(find.bauds.begin() + static_cast<long>(baudIndex) + 1,
                                     find.bauds.end());
        const int perScan = find.range.to - find.range.from + 1;
        line.setTimeout(scanTimeoutMs(baud, options.timeoutMs));
        for (int address = find.range.from; address <= find.range.to; ++address) {
            progress.show(baud, address, found,
                          scanSecondsLeft(find.range.to - address + 1, baud, later, perScan,
                                          options.timeoutMs));
            // A silent address costs one short timeout; a reply of any kind means a sensor.
            const Outcome outcome = ask(line, readFrame(address), 0);
            if (outcome.error != ReplyError::Timeout && outcome.error != ReplyError::LineError) {
                line.setTimeout(options.timeoutMs);
                if (!report(address))
                    printError("a sensor at address " + std::to_string(address) + ", " +
                               std::to_string(baud) + " baud, answered but gave no reading: " +
                               describeReplyError(outcome.error, outcome.exceptionCode));
                line.setTimeout(scanTimeoutMs(baud, options.timeoutMs));
            }
        }
        line.setTimeout(options.timeoutMs);
    }

    void atBaud(std::size_t baudIndex) {
        const int baud = find.bauds[baudIndex];
        if (const std::string cause = line.reopen(baud); !cause.empty()) {
            printError("cannot open " + line.device() + " at " + std::to_string(baud) +
                       " baud: " + cause);
            return;
        }
        progress.showAddressRead(baud, found);
        const Outcome probe = ask(line, probeFrame(), options.retries, true);
        if (!find.rangeGiven && probe.ok() && isSensorAddress(probe.reply[0])) {
            const int address = probe.reply[0];
            if (!report(address))
                printError("the sensor at " + std::to_string(baud) + " baud said it has address " +
                           std::to_string(address) + " but gave no reading there");
            return;
        }
        // Several sensors answer the address read at once and garble it: ask each address.
        if (find.rangeGiven || probe.error != ReplyError::Timeout)
            scan(baudIndex);
    }
};

} // namespace

int runFind(const GlobalOptions& options, const FindOptions& find) {
    SensorLine line;
    if (const int status = openSensorLine(options, line); status != kExitDone)
        return status;
    Search search{options, find, line};
    for (std::size_t i = 0; i < find.bauds.size(); ++i)
        search.atBaud(i);
    search.progress.clear();
    if (search.found == 0) {
        printError("no sensor answered at " + std::to_string(find.bauds.size()) +
                   " baud rate(s) on " + line.device() +
                   ": check the power, the A/B wiring (try swapping A and B) and the adapter");
        return kExitNoReply;
    }
    printError("found " + std::to_string(search.found) + " sensor(s)");
    return kExitDone;
}

} // namespace ht2207k::cli
