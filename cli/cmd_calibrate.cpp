#include "cli/commands.h"

#include "cli/calibration.h"
#include "cli/calibration_text.h"
#include "cli/error_text.h"
#include "cli/exit_status.h"
#include "cli/line_text.h"
#include "cli/message_text.h"
#include "cli/progress_line.h"
#include "cli/session.h"
#include "cli/stop_signal.h"
#include "cli/write_audit.h"
#include "modbus/hundredths_text.h"
#include "outputs/calibration_record.h"
#include "outputs/calibration_report.h"
#include "outputs/reading_output.h"
#include "words/catalogue.h"

#include <cerrno>
#include <chrono>
#include <vector>

namespace ht2207k::cli {

using namespace line;
using namespace outputs;

using namespace modbus;

namespace {

constexpr auto kSampleSpacing = std::chrono::seconds(1);

// How far a write got: on the line, and answered.
enum class Written { No, Sent, Confirmed };

// One calibrated quantity: the figures it is reported by, and how far its writes got.
struct Quantity : CalibrationFigures {
    Written written = Written::No;  // the new offset
    Written restored = Written::No; // the old one, written back
    bool judged = false;            // the samples after the new offset were taken

    std::uint16_t reg() const { return humidity ? kRegHumidityOffset : kRegTemperatureOffset; }
    const char* name() const { return humidity ? "humidity" : "temperature"; }
    // The quantity in the catalogue's language, for the messages.
    std::string named() const { return humidity ? said("humidity") : said("temperature"); }
    const char* option() const { return humidity ? "--humidity" : "--temperature"; }
    const char* unit() const { return humidity ? " %RH" : " °C"; }
    std::string text(int h) const { return hundredthsText(h) + unit(); }
    std::string setCommand(int h) const {
        return std::string("`ht2207k-cli set ") + name() + "-offset " + hundredthsText(h) + "`";
    }
    int step() const { return offsetAfter - offsetBefore; }
    StepVerdict verdict() const {
        return judgeStep(averageBefore, averageAfter, offsetBefore, offsetAfter, tolerance);
    }
};

Quantity quantity(bool humidity, int reference) {
    Quantity q;
    q.humidity = humidity;
    q.reference = reference;
    return q;
}

// The readings of a run of samples, in hundredths.
struct Samples {
    std::vector<int> temperature, humidity;
    SensorReading first;

    const std::vector<int>& of(const Quantity& q) const {
        return q.humidity ? humidity : temperature;
    }
};

int offsetIn(const SensorReading& r, const Quantity& q) {
    return q.humidity ? r.humidityOffsetHundredths : r.temperatureOffsetHundredths;
}

class Calibration {
public:
    Calibration(const GlobalOptions& options, int samples, SensorLine& line,
                std::vector<Quantity>& quantities, WriteAudit& audit)
        : m_options(options), m_samples(samples), m_line(line), m_quantities(quantities),
          m_audit(audit) {}

    // What the sensor was last read to hold once the old offsets went back, or by readHeld.
    const std::optional<SensorReading>& held() const { return m_held; }
    // One more reading of what the sensor holds, for the record; a second stop cuts it short.
    void readHeld() {
        clearStops();
        m_held = read();
    }

    // N readings a second apart; nothing after saying why, or on a stop.
    std::optional<Samples> sample(const char* phase) {
        Samples samples;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < m_samples; ++i) {
            if (i > 0 && !waitForStopOrDeadline(start + i * kSampleSpacing))
                return std::nullopt;
            m_progress.show(said("calibrate: {1}, sample {2} of {3}",
                                 {said(phase), std::to_string(i + 1), std::to_string(m_samples)}));
            const std::optional<SensorReading> r = read();
            if (!r)
                return std::nullopt;
            if (i == 0)
                samples.first = *r;
            samples.temperature.push_back(r->temperatureHundredths);
            samples.humidity.push_back(r->humidityHundredths);
        }
        m_progress.clear();
        return samples;
    }

    // Writes the new offsets; false when one failed or a stop came.
    bool writeNew() {
        m_progress.show(said("calibrate: writing the offsets"));
        for (Quantity& q : m_quantities) {
            bool stopped = false;
            q.written = write(q, q.offsetAfter, toHundredthsRegister(q.offsetBefore), stopped);
            if (q.written != Written::Confirmed)
                return false;
        }
        m_progress.clear();
        return true;
    }

    // Puts back every offset that may have been written and reads them back; says what it
    // did. A stop (a second Ctrl-C after the first) cuts it short and says what the sensor
    // may hold. True when the sensor is known to hold the old offsets again.
    bool restore() {
        const bool stopped = writeOld();
        if (stopped) {
            reportUncertain(said("stopped again while writing the old offsets back"));
            return false;
        }
        if (!allRestored()) {
            reportUncertain(said("the old offsets could not all be written back"));
            return false;
        }
        return readOldBack();
    }

private:
    // Every reading is a read back of the writes before it, for the audit.
    std::optional<SensorReading> read() {
        std::optional<SensorReading> r = readSensor(m_line, m_options.address, m_options.retries);
        if (r)
            m_audit.readBack(*r);
        return r;
    }

    // Writes one offset; how far it got. Says why when it failed, not when a stop ended it.
    // `before` is what the register held, for the audit.
    Written write(const Quantity& q, int offset, std::optional<std::uint16_t> before,
                  bool& stopped) {
        const Outcome outcome =
            ask(m_line, writeFrame(m_options.address, q.reg(), toHundredthsRegister(offset)),
                m_options.retries);
        stopped = outcome.stopped;
        if (outcome.sent)
            m_audit.wrote(q.reg(), before, toHundredthsRegister(offset));
        if (outcome.ok())
            return Written::Confirmed;
        if (!stopped)
            printError(said(
                "writing the {1} offset {2} failed: {3}",
                {q.named(), q.text(offset), failureMessage(outcome, m_line, m_options.address)}));
        return outcome.sent ? Written::Sent : Written::No;
    }

    // Writes back the old offset of every quantity that may have a new one, until one fails;
    // whether a stop came.
    bool writeOld() {
        m_progress.show(said("calibrate: writing the old offsets back"));
        bool stopped = false;
        for (Quantity& q : m_quantities) {
            if (q.written == Written::No)
                continue;
            // The new offset, once the sensor confirmed it; not known after an unanswered write.
            const std::optional<std::uint16_t> before =
                q.written == Written::Confirmed
                    ? std::optional<std::uint16_t>(toHundredthsRegister(q.offsetAfter))
                    : std::nullopt;
            q.restored = write(q, q.offsetBefore, before, stopped);
            if (stopped || q.restored != Written::Confirmed)
                break;
        }
        m_progress.clear();
        return stopped;
    }

    // Reads the offsets written back and says what the sensor holds.
    bool readOldBack() {
        m_progress.show(said("calibrate: reading the old offsets back"));
        const std::optional<SensorReading> check = read();
        m_held = check;
        m_progress.clear();
        if (!check) {
            reportUncertain(stopRequested()
                                ? said("stopped again while reading the offsets back")
                                : said("the old offsets were written back but could not be read "
                                       "back"));
            return false;
        }
        std::string held;
        bool same = true;
        for (const Quantity& q : m_quantities) {
            const std::string one = said("{1} {2}", {q.named(), q.text(offsetIn(*check, q))});
            held = held.empty() ? one : said("{1}, {2}", {held, one});
            same = same && offsetIn(*check, q) == q.offsetBefore;
        }
        if (!same) {
            printError(said("after writing the old offsets back the sensor reads {1}: set them "
                            "with {2}",
                            {held, setCommands()}));
            return false;
        }
        printError(said("wrote the old offsets back and read them back: {1}", {held}));
        return true;
    }

    bool allRestored() const {
        for (const Quantity& q : m_quantities)
            if (q.written != Written::No && q.restored != Written::Confirmed)
                return false;
        return true;
    }

    std::string setCommands() const {
        std::string commands;
        for (const Quantity& q : m_quantities)
            commands = commands.empty()
                           ? q.setCommand(q.offsetBefore)
                           : said("{1} and {2}", {commands, q.setCommand(q.offsetBefore)});
        return commands;
    }

    // Which offset the sensor may hold now, quantity by quantity.
    void reportUncertain(const std::string& why) {
        std::string held;
        for (const Quantity& q : m_quantities) {
            const std::string one = said("{1} offset {2}", {q.named(), mayHold(q)});
            held = held.empty() ? one : said("{1}; {2}", {held, one});
        }
        printError(said("{1}: the sensor may now hold {2}. The old offsets: {3}",
                        {why, held, setCommands()}));
    }

    static std::string mayHold(const Quantity& q) {
        if (q.written == Written::No)
            return said("{1} (unchanged)", {q.text(q.offsetBefore)});
        if (q.restored == Written::Confirmed)
            return said("{1} (written back, not read back)", {q.text(q.offsetBefore)});
        if (q.restored == Written::Sent || q.written == Written::Sent)
            return said("{1} or {2}", {q.text(q.offsetAfter), q.text(q.offsetBefore)});
        return said("{1} (the new one)", {q.text(q.offsetAfter)});
    }

    const GlobalOptions& m_options;
    int m_samples;
    SensorLine& m_line;
    std::vector<Quantity>& m_quantities;
    WriteAudit& m_audit;
    std::optional<SensorReading> m_held;
    ProgressLine m_progress;
};

std::vector<Quantity> quantitiesOf(const CalibrateOptions& calibrate) {
    std::vector<Quantity> quantities;
    if (calibrate.temperature)
        quantities.push_back(quantity(false, *calibrate.temperature));
    if (calibrate.humidity)
        quantities.push_back(quantity(true, *calibrate.humidity));
    return quantities;
}

// What the samples before found.
void noteBefore(Quantity& q, const Samples& before) {
    q.averageBefore = averageHundredths(before.of(q));
    q.deviationBefore = deviationHundredths(before.of(q));
    q.offsetBefore = offsetIn(before.first, q);
}

// The new offset from the samples before; false after saying why it is out of range.
bool planOffset(Quantity& q) {
    const std::optional<int> offset =
        calibratedOffset(q.offsetBefore, q.reference, q.averageBefore);
    if (!offset) {
        const int wanted = q.offsetBefore + q.reference - q.averageBefore;
        printError(said(
            "{1}: the {2} averages {3} against the reference {4}, so its offset would "
            "be {5}, outside -10.00 to 10.00; nothing was written. Check the "
            "reference and that it measures the same air as the sensor",
            {q.option(), q.named(), q.text(q.averageBefore), q.text(q.reference), q.text(wanted)}));
        return false;
    }
    q.offsetAfter = *offset;
    return true;
}

// A stop after an offset may have been written: the old offsets go back first.
int stoppedAfterWriting(Calibration& calibration) {
    printError(said("stopped by {1} after writing the offsets: writing the old ones back (Ctrl-C "
                    "again stops that)",
                    {stopSignalName()}));
    clearStops();
    calibration.restore();
    return stopExitStatus();
}

// The run failed or was stopped once an offset may have been written.
int abandonedAfterWriting(Calibration& calibration) {
    if (stopRequested())
        return stoppedAfterWriting(calibration);
    calibration.restore();
    return kExitNoReply;
}

// Writes the new offsets; the exit status when that did not get them all in.
std::optional<int> writeOffsets(Calibration& calibration, const std::vector<Quantity>& quantities) {
    if (calibration.writeNew())
        return std::nullopt;
    if (stopRequested() && quantities.front().written == Written::No)
        return stoppedStatus(said("nothing was written"));
    return abandonedAfterWriting(calibration);
}

// Whether the sensor took the new offset and its readings moved by it, from the samples
// after; says why not, or that the step could not be seen.
bool judgeOffset(Quantity& q, const Samples& after, int samples) {
    q.averageAfter = averageHundredths(after.of(q));
    q.deviationAfter = deviationHundredths(after.of(q));
    q.tolerance = noiseTolerance(q.deviationBefore, q.deviationAfter, samples);
    q.judged = true;
    if (const int held = offsetIn(after.first, q); held != q.offsetAfter) {
        printError(said("the {1} offset reads {2} after writing {3}",
                        {q.named(), q.text(held), q.text(q.offsetAfter)}));
        return false;
    }
    const StepVerdict verdict = q.verdict();
    if (verdict == StepVerdict::NotMoved) {
        printError(said("the {1} moved from {2} to {3}, not by the offset's step of {4} "
                        "(tolerance {5}): the sensor does not seem to add its offset to what it "
                        "reports",
                        {q.named(), q.text(q.averageBefore), q.text(q.averageAfter),
                         q.text(q.step()), q.text(q.tolerance)}));
        return false;
    }
    if (verdict == StepVerdict::WithinNoise)
        printError(said("the {1} step of {2} is within the noise (tolerance {3}): the new offset "
                        "is kept, but its effect could not be seen",
                        {q.named(), q.text(q.step()), q.text(q.tolerance)}));
    return true;
}

// Every quantity judged, each saying what it found; whether all took their offsets.
bool judgeOffsets(std::vector<Quantity>& quantities, const Samples& after, int samples) {
    bool applied = true;
    for (Quantity& q : quantities)
        applied = judgeOffset(q, after, samples) && applied;
    return applied;
}

CalibrationResult::Verdict resultOf(const Quantity& q, bool applied) {
    if (!applied)
        return CalibrationResult::Restored;
    switch (q.verdict()) {
    case StepVerdict::Moved:
        return CalibrationResult::Moved;
    case StepVerdict::WithinNoise:
        return CalibrationResult::WithinNoise;
    case StepVerdict::NotMoved:
        break;
    }
    return CalibrationResult::Restored;
}

void printResults(const GlobalOptions& options, const std::vector<Quantity>& quantities,
                  bool applied) {
    ReadingOutput output(options.format);
    const auto now = std::chrono::system_clock::now();
    for (const Quantity& q : quantities) {
        const CalibrationResult result{now, options.address, q, resultOf(q, applied)};
        output.writeLine(options.format == Format::Text ? calibrationText(result)
                                                        : formatCalibration(result, options.format),
                         calibrationCsvHeader());
    }
}

// How far a run got, for --record.
struct RunState {
    bool sampledBefore = false;
    bool kept = false; // the new offsets stayed in
};

// The run on an open line; its exit status.
int calibrateOn(const GlobalOptions& options, const CalibrateOptions& calibrate,
                std::vector<Quantity>& quantities, Calibration& calibration, RunState& run) {
    const std::optional<Samples> before = calibration.sample(N_("before"));
    if (!before)
        return stopRequested() ? stoppedStatus(said("nothing was written")) : kExitNoReply;
    run.sampledBefore = true;
    for (Quantity& q : quantities)
        noteBefore(q, *before);
    for (Quantity& q : quantities)
        if (!planOffset(q))
            return kExitUsage;

    if (const std::optional<int> status = writeOffsets(calibration, quantities))
        return *status;
    const std::optional<Samples> after = calibration.sample(N_("after"));
    if (!after)
        return abandonedAfterWriting(calibration);

    const bool applied = judgeOffsets(quantities, *after, calibrate.samples);
    run.kept = applied;
    if (!applied && !calibration.restore() && stopRequested())
        return stopExitStatus();
    printResults(options, quantities, applied);
    return applied ? kExitDone : kExitNotApplied;
}

// One quantity's part of the record: `held` what the sensor was read to hold at the end.
RecordedQuantity recorded(const Quantity& q, const RunState& run,
                          const std::optional<SensorReading>& held) {
    RecordedQuantity r;
    if (run.sampledBefore) {
        r.offsetBefore = q.offsetBefore;
        r.readingBefore = q.averageBefore;
    }
    if (q.judged) {
        r.change = q.averageAfter - q.averageBefore;
        r.tolerance = q.tolerance;
    }
    if (run.kept) {
        r.offsetAfter = q.offsetAfter;
        r.readingAfter = q.averageAfter;
        r.result = q.verdict() == StepVerdict::Moved ? RecordedQuantity::Moved
                                                     : RecordedQuantity::WithinNoise;
    } else if (held) {
        r.offsetAfter = offsetIn(*held, q);
        r.readingAfter = q.humidity ? held->humidityHundredths : held->temperatureHundredths;
        const bool old = *r.offsetAfter == q.offsetBefore || !run.sampledBefore;
        r.result = !old                       ? RecordedQuantity::Uncertain
                   : q.written == Written::No ? RecordedQuantity::Unchanged
                                              : RecordedQuantity::Restored;
    } else {
        r.result =
            q.written == Written::No ? RecordedQuantity::Unchanged : RecordedQuantity::Uncertain;
    }
    return r;
}

// --record's file: the line of the run, whatever its outcome.
class RunRecord {
public:
    RunRecord(const GlobalOptions& options, const CalibrateOptions& calibrate)
        : m_options(options), m_calibrate(calibrate) {}

    // Opens --record's file; false after saying why it cannot take the lines.
    bool open() {
        if (m_calibrate.record.empty())
            return true;
        const serial::FileError refused = m_file.open(m_calibrate.record, isRecordFile);
        if (refused.ok())
            return true;
        printError(appendFileErrorText("--record", m_calibrate.record, N_("calibration records"),
                                       refused));
        return false;
    }

    bool wanted() const { return m_file.isOpen(); }

    void write(const std::vector<Quantity>& quantities, const RunState& run,
               const std::optional<SensorReading>& held) {
        if (!m_file.isOpen())
            return;
        CalibrationRecord r;
        r.time = std::chrono::system_clock::now();
        r.port = m_options.port;
        r.address = m_options.address;
        r.operatorName = operatorOf(m_options);
        r.referenceName = m_calibrate.referenceName;
        r.referenceTemperature = m_calibrate.temperature;
        r.referenceHumidity = m_calibrate.humidity;
        r.samples = m_calibrate.samples;
        for (const Quantity& q : quantities)
            (q.humidity ? r.humidity : r.temperature) = recorded(q, run, held);
        r.afterReadBack = run.kept || held.has_value();
        r.stoppedBy = stopSignalNumber() != 0 ? stopSignalName() : "";
        if (!m_file.append(recordLine(r), true))
            printError(appendLossText("--record", m_calibrate.record, errno));
    }

private:
    const GlobalOptions& m_options;
    const CalibrateOptions& m_calibrate;
    serial::RowFile m_file;
};

bool nothingWritten(const std::vector<Quantity>& quantities) {
    for (const Quantity& q : quantities)
        if (q.written != Written::No)
            return false;
    return true;
}

} // namespace

int runCalibrate(const GlobalOptions& options, const CalibrateOptions& calibrate) {
    RunRecord record(options, calibrate);
    WriteAudit audit(options, "ht2207k-cli calibrate");
    if (!record.open() || !audit.open())
        return kExitUsage;
    std::vector<Quantity> quantities = quantitiesOf(calibrate);
    RunState run;
    SensorLine line;
    if (const int status = openSensorLine(options, line); status != kExitDone) {
        record.write(quantities, run, std::nullopt);
        return status;
    }
    Calibration calibration(options, calibrate.samples, line, quantities, audit);
    const int status = calibrateOn(options, calibrate, quantities, calibration, run);
    // A run that wrote nothing reads what the sensor holds once more for its record.
    if (record.wanted() && !run.kept && !calibration.held() && nothingWritten(quantities))
        calibration.readHeld();
    audit.flush();
    record.write(quantities, run, calibration.held());
    return status;
}

} // namespace ht2207k::cli
