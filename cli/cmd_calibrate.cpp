#include "cli/commands.h"

#include "cli/calibration.h"
#include "cli/calibration_report.h"
#include "cli/exit_status.h"
#include "cli/reading_format.h"
#include "cli/reading_output.h"
#include "cli/session.h"

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace ht2207k::cli {

using namespace modbus;

namespace {

constexpr auto kSampleSpacing = std::chrono::seconds(1);

int hundredths(double v) {
    return static_cast<int>(std::lround(v * kValueScale));
}

// One calibrated quantity: its reference, what was read and what is written.
struct Quantity {
    bool humidity = false;
    int reference = 0;
    int averageBefore = 0;
    int offsetBefore = 0;
    int offsetAfter = 0;
    int averageAfter = 0;
    bool written = false;

    std::uint16_t reg() const { return humidity ? kRegHumidityOffset : kRegTemperatureOffset; }
    const char* name() const { return humidity ? "humidity" : "temperature"; }
    const char* option() const { return humidity ? "--humidity" : "--temperature"; }
    const char* unit() const { return humidity ? " %RH" : " °C"; }
    std::string text(int h) const { return hundredthsText(h) + unit(); }
};

struct Averages {
    int temperature = 0;
    int humidity = 0;
    SensorReading first;
};

class Calibration {
public:
    Calibration(const GlobalOptions& options, int samples, SensorLine& line)
        : m_options(options), m_samples(samples), m_line(line) {}

    // N readings a second apart, averaged; nothing after saying why.
    std::optional<Averages> sample() {
        std::vector<double> t, h;
        Averages averages;
        for (int i = 0; i < m_samples; ++i) {
            if (i > 0)
                std::this_thread::sleep_for(kSampleSpacing);
            const std::optional<SensorReading> r =
                readSensor(m_line, m_options.address, m_options.retries);
            if (!r)
                return std::nullopt;
            if (i == 0)
                averages.first = *r;
            t.push_back(r->temperature);
            h.push_back(r->humidity);
        }
        averages.temperature = averageHundredths(t);
        averages.humidity = averageHundredths(h);
        return averages;
    }

    bool write(Quantity& q, int offset) {
        const Outcome outcome =
            ask(m_line, writeFrame(m_options.address, q.reg(), toHundredthsRegister(offset)),
                m_options.retries);
        if (!outcome.ok()) {
            printError(std::string("writing the ") + q.name() + " offset " + q.text(offset) +
                       " failed: " + failureMessage(outcome, m_line, m_options.address));
            return false;
        }
        return true;
    }

    // Puts back every offset already written; says what it did.
    void restore(std::vector<Quantity>& quantities) {
        for (Quantity& q : quantities) {
            if (!q.written)
                continue;
            if (write(q, q.offsetBefore))
                printError(std::string("wrote the old ") + q.name() + " offset " +
                           q.text(q.offsetBefore) + " back");
            else
                printError(std::string("the ") + q.name() + " offset may still be " +
                           q.text(q.offsetAfter) + ": set it back with `ht2207k-cli set " +
                           q.name() + "-offset " + hundredthsText(q.offsetBefore) + "`");
            q.written = false;
        }
    }

private:
    const GlobalOptions& m_options;
    int m_samples;
    SensorLine& m_line;
};

int average(const Averages& a, const Quantity& q) {
    return q.humidity ? a.humidity : a.temperature;
}

int offsetIn(const SensorReading& r, const Quantity& q) {
    return hundredths(q.humidity ? r.humidityOffset : r.temperatureOffset);
}

} // namespace

int runCalibrate(const GlobalOptions& options, const CalibrateOptions& calibrate) {
    std::vector<Quantity> quantities;
    if (calibrate.temperature)
        quantities.push_back({false, *calibrate.temperature});
    if (calibrate.humidity)
        quantities.push_back({true, *calibrate.humidity});

    SensorLine line;
    if (const int status = openSensorLine(options, line); status != kExitDone)
        return status;
    Calibration calibration(options, calibrate.samples, line);
    const std::optional<Averages> before = calibration.sample();
    if (!before)
        return kExitNoReply;

    for (Quantity& q : quantities) {
        q.averageBefore = average(*before, q);
        q.offsetBefore = offsetIn(before->first, q);
        const std::optional<int> offset =
            calibratedOffset(q.offsetBefore, q.reference, q.averageBefore);
        if (!offset) {
            const int wanted = q.offsetBefore + q.reference - q.averageBefore;
            printError(std::string(q.option()) + ": the " + q.name() + " averages " +
                       q.text(q.averageBefore) + " against the reference " + q.text(q.reference) +
                       ", so its offset would be " + q.text(wanted) +
                       ", outside -10.00 to 10.00; nothing was written. Check the reference "
                       "and that it measures the same air as the sensor");
            return kExitUsage;
        }
        q.offsetAfter = *offset;
    }

    for (Quantity& q : quantities) {
        if (!calibration.write(q, q.offsetAfter)) {
            calibration.restore(quantities);
            return kExitNoReply;
        }
        q.written = true;
    }

    const std::optional<Averages> after = calibration.sample();
    if (!after) {
        calibration.restore(quantities);
        return kExitNoReply;
    }
    bool applied = true;
    for (Quantity& q : quantities) {
        q.averageAfter = average(*after, q);
        if (offsetIn(after->first, q) != q.offsetAfter) {
            printError(std::string("the ") + q.name() + " offset reads " +
                       q.text(offsetIn(after->first, q)) + " after writing " +
                       q.text(q.offsetAfter));
            applied = false;
        } else if (!movedAsExpected(q.averageBefore, q.averageAfter, q.offsetBefore,
                                    q.offsetAfter)) {
            printError(std::string("the ") + q.name() + " moved from " + q.text(q.averageBefore) +
                       " to " + q.text(q.averageAfter) + ", not by the offset's step of " +
                       q.text(q.offsetAfter - q.offsetBefore) +
                       ": the sensor does not seem to add its offset to what it reports");
            applied = false;
        }
    }
    if (!applied) {
        calibration.restore(quantities);
        return kExitNotApplied;
    }

    ReadingOutput output(options.format);
    const auto now = std::chrono::system_clock::now();
    for (const Quantity& q : quantities)
        output.writeLine(
            formatCalibration({now, options.address, q.humidity, q.reference, q.averageBefore,
                               q.offsetBefore, q.offsetAfter, q.averageAfter},
                              options.format),
            calibrationCsvHeader());
    return kExitDone;
}

} // namespace ht2207k::cli
