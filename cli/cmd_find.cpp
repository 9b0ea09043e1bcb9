/*
 * Searches a serial line for sensors over several baud rates and prints a full reading for each
 * one found. Without an address range, a quick pass sends the address probe once per rate with a
 * short wait, and a thorough pass then repeats the rates that gave no sensor, with the full
 * timeout and retries. A garbled probe in the thorough pass leads to scan(), which asks the
 * addresses one by one; a given range goes straight to scan(). The passes share the line, its
 * current timeout, the total found and the addresses printed at the current rate.
 */
#include "cli/commands.h"

#include "cli/error_text.h"
#include "cli/exit_status.h"
#include "cli/line_text.h"
#include "cli/message_text.h"
#include "cli/progress_line.h"
#include "cli/session.h"
#include "cli/stop_signal.h"
#include "line/find_plan.h"
#include "outputs/reading_output.h"

#include <chrono>
#include <set>

namespace ht2207k::cli {

using namespace line;
using namespace outputs;

using namespace modbus;

namespace {

// "9600 baud, address 17, 0 found, at most 20 s left"
class Progress {
public:
    // Milliseconds are rounded up to whole seconds: 1 to 1000 show as 1 and 1001 shows as 2, so 0
    // appears only when no time is left.
    void show(int baud, const std::string& what, int found, int msLeft) {
        m_line.show(said("{1} baud, {2}, {3} found, at most {4} s left",
                         {std::to_string(baud), what, std::to_string(found),
                          std::to_string((msLeft + 999) / 1000)}));
    }
    void clear() { m_line.clear(); }

private:
    ProgressLine m_line;
};

// What the station-250 read at one rate gave.
enum class Probe { Found, Silent, Garbled, Stopped };

// Holds references, so the options and the line must outlive it. Members are initialised in
// declaration order, and options has to stay above output, whose initializer reads it.
struct Search {
    Search(const GlobalOptions& o, const FindOptions& f, SensorLine& l)
        : options(o), find(f), line(l) {}

    const GlobalOptions& options;
    const FindOptions& find;
    SensorLine& line;
    ReadingOutput output{options.format};
    Progress progress;
    int found = 0;
    std::set<int> foundHere; // addresses found at the current rate

    bool stopped() const { return stopRequested(); }

    // Must come before the reads at a rate. The found addresses are forgotten first, because
    // address 17 at another rate is a separate find and has to be printed as well. False means
    // that this rate is skipped; the search goes on with the next.
    bool open(int baud) {
        foundHere.clear();
        if (const LineError cause = line.reopen(baud); !cause.ok()) {
            printError(
                said("cannot open {1} at {2} baud: {3}",
                     {line.device(), std::to_string(baud), lineErrorText(cause, line.device())}));
            return false;
        }
        return true;
    }

    // Prints the sensor at `address` after a full reading with the full timeout; false when
    // it gave none.
    bool report(int address) {
        // An address already printed at this rate counts as success without another read, so it is
        // not printed or counted twice.
        if (foundHere.contains(address))
            return true;
        // The full timeout stays set on return; a caller that works with a shorter wait has to set
        // its own again.
        line.setTimeout(options.timeoutMs);
        const Outcome outcome = ask(line, readFrame(address), options.retries);
        if (!outcome.ok())
            return false;
        print(address, outcome.reply);
        return true;
    }

    void print(int address, const std::vector<std::uint8_t>& reply) {
        // The progress line goes before the reading is written, so the two do not mix.
        progress.clear();
        output.write(
            {std::chrono::system_clock::now(), address, readingIn(reply), lineLabel(options)});
        foundHere.insert(address);
        ++found;
    }

    // The address read with the line's present timeout; with `retries`, tried again only
    // when bytes came that were no use (silence is the answer of an empty rate).
    Probe probe(int baud, int retries) {
        // The loop ends by returning: retries = 0 gives one attempt, retries = 2 up to three.
        for (int attempt = 0;; ++attempt) {
            // ask() gets no retries of its own, because this loop decides which failures deserve
            // another attempt.
            const Outcome o = ask(line, probeFrame(), 0, true);
            if (o.stopped)
                return Probe::Stopped;
            // The first byte of the reply is the sensor's address. A valid reply with an address
            // no sensor can have falls through and is treated as garbled.
            if (o.ok() && isSensorAddress(o.reply[0])) {
                const int address = o.reply[0];
                if (report(address))
                    return Probe::Found;
                // report() returns false for a stop as well as for a missing reading, so the two
                // are told apart here.
                if (stopped())
                    return Probe::Stopped;
                printError(said("the sensor at {1} baud said it has address {2} but gave no "
                                "reading there",
                                {std::to_string(baud), std::to_string(address)}));
                // Garbled, not Silent, so that the thorough pass goes on to scan the addresses at
                // this rate.
                return Probe::Garbled;
            }
            // Silence, or a port that failed (said by the rate's end): nothing to retry.
            if (o.reply.empty() &&
                (o.error == ReplyError::Timeout || o.error == ReplyError::LineError))
                return Probe::Silent;
            if (attempt >= retries)
                return Probe::Garbled;
        }
    }

    // One read per address. A reply naming another address is that address's late reply:
    // it is read again with the full timeout, and the address asked gets its turn again.
    void scan(std::size_t baudIndex, bool laterScanned) {
        const int baud = find.bauds[baudIndex];
        // The rates still to come, used only for the time estimate: at index 1 of four rates it
        // holds those at 2 and 3.
        const std::vector<int> later(find.bauds.begin() + static_cast<long>(baudIndex) + 1,
                                     find.bauds.end());
        // Both ends belong to the range, hence the + 1: 1 to 10 is ten addresses.
        const int perScan = find.range.to - find.range.from + 1;
        const int scanWait = scanTimeoutMs(baud, options.timeoutMs);
        for (int address = find.range.from; address <= find.range.to && !stopped(); ++address) {
            progress.show(baud, said("address {1}", {std::to_string(address)}), found,
                          1000 * scanSecondsLeft(find.range.to - address + 1, baud, later, perScan,
                                                 options.timeoutMs, laterScanned));
            // Set on each turn, since report() may have left the full timeout on the line.
            line.setTimeout(scanWait);
            const Outcome o = ask(line, readFrame(address), 0);
            if (o.stopped)
                return;
            if (o.ok()) {
                // The address may have been printed already, through report() after a reply that
                // came under another address.
                if (!foundHere.contains(address))
                    print(address, o.reply);
                continue;
            }
            // If 5 is asked and 4 answers, 4 is reported first. Then 5 is asked once more with the
            // scan's wait, because its own turn was used up by the other reply.
            if (o.error == ReplyError::BadAddress && isSensorAddress(o.reply[0])) {
                report(o.reply[0]);
                line.setTimeout(scanWait);
                const Outcome again = ask(line, readFrame(address), 0);
                if (again.ok() || (!again.reply.empty() && !again.stopped))
                    answeredAt(address, baud, again);
                continue;
            }
            // Plain silence and a failed port say nothing about a sensor. Other errors mean that
            // something came back, so the address gets a full read.
            if (o.error != ReplyError::LineError &&
                (o.error != ReplyError::Timeout || !o.reply.empty()))
                answeredAt(address, baud, o);
        }
    }

    // Something came back for `address`: a sensor, unless a full read says otherwise.
    void answeredAt(int address, int baud, const Outcome& first) {
        // This read has the full timeout and the retries, which may succeed where the scan's
        // single short try did not.
        if (report(address) || stopped())
            return;
        // An exception is a proper answer from a device, so it is worth a message. Other unusable
        // bytes are dropped without one and are not counted as found.
        if (first.error == ReplyError::Exception)
            printError(said("a sensor at address {1}, {2} baud, answered but gave no reading: {3}",
                            {std::to_string(address), std::to_string(baud),
                             describeReplyError(first.error, first.exceptionCode)}));
    }

    // The quick pass: true when it is done with the search.
    bool quickPass(std::vector<bool>& clean) {
        for (std::size_t i = 0; i < find.bauds.size() && !stopped(); ++i) {
            const int baud = find.bauds[i];
            if (!open(baud))
                continue;
            progress.show(baud, said("address read"), found,
                          findMsLeft(find.bauds, i, true, options.timeoutMs));
            // The wait is not longer than the user's timeout: a quick wait of 300 ms with a
            // timeout of 200 ms gives 200.
            line.setTimeout(std::min(quickWaitMs(baud), options.timeoutMs));
            if (probe(baud, 0) == Probe::Found) {
                // Marks the rate so that the thorough pass leaves it out. Silent and garbled rates
                // stay unmarked and are tried again there.
                clean[i] = true;
                if (!find.all)
                    return true;
            }
        }
        return false;
    }

    // Takes the flags of quickPass(), one per rate at the same index as find.bauds.
    void thoroughPass(const std::vector<bool>& clean) {
        for (std::size_t i = 0; i < find.bauds.size() && !stopped(); ++i) {
            if (clean[i])
                continue;
            const int baud = find.bauds[i];
            if (!open(baud))
                continue;
            progress.show(baud, said("address read"), found,
                          findMsLeft(find.bauds, i, false, options.timeoutMs));
            line.setTimeout(options.timeoutMs);
            const Probe p = probe(baud, options.retries);
            // Several sensors answer the address read at once and garble it: ask each address.
            if (p == Probe::Garbled)
                scan(i, false);
            // Looked at after the rate is finished, so sensors that share it are all asked for
            // even when find.all is off.
            if (found > 0 && !find.all)
                return;
        }
    }

    void run() {
        // A given range is scanned at each rate that opens; finding a sensor does not end this
        // search early.
        if (find.rangeGiven) {
            for (std::size_t i = 0; i < find.bauds.size() && !stopped(); ++i)
                if (open(find.bauds[i]))
                    scan(i, true);
            return;
        }
        std::vector<bool> clean(find.bauds.size(), false);
        if (!quickPass(clean))
            thoroughPass(clean);
    }
};

} // namespace

int runFind(const GlobalOptions& options, const FindOptions& find) {
    SensorLine line;
    // A port that cannot be opened with the command's own options ends the command here; the
    // search then reopens it at each rate.
    if (const int status = openSensorLine(options, line); status != kExitDone)
        return status;
    Search search{options, find, line};
    search.run();
    search.progress.clear();
    // Tested before the count, so an interrupted search is not reported as a line where no sensor
    // answers.
    if (stopRequested())
        return stoppedStatus(
            counted(search.found, "{1} sensor found until then", "{1} sensors found until then"));
    if (search.found == 0) {
        printError(
            said("no sensor answered at {1} on {2}: check the power, the A/B wiring (try "
                 "swapping A and B) and the adapter",
                 {counted(static_cast<long>(find.bauds.size()), "{1} baud rate", "{1} baud rates"),
                  line.device()}));
        return kExitNoReply;
    }
    printError(counted(search.found, "found {1} sensor", "found {1} sensors"));
    return kExitDone;
}

} // namespace ht2207k::cli
