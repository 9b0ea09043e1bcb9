/*
 * Writes one setting of a sensor and confirms it by reading the sensor back. The order matters:
 * the audit opens before the port, the old value is read before the write, and a new baud rate
 * means reopening the line before the check. The small functions above runSet() turn the target
 * into its register, encoded value, reading field and text. The exit status tells a write without
 * a good answer from one that was answered but not confirmed.
 */
#include "cli/commands.h"

#include "cli/error_text.h"
#include "cli/exit_status.h"
#include "cli/line_text.h"
#include "cli/message_text.h"
#include "cli/session.h"
#include "cli/stop_signal.h"
#include "cli/write_audit.h"
#include "modbus/hundredths_text.h"
#include "outputs/reading_output.h"
#include "words/catalogue.h"

namespace ht2207k::cli {

using namespace line;
using namespace outputs;

using namespace modbus;

namespace {

std::uint16_t registerOf(SetOptions::Target target) {
    switch (target) {
    case SetOptions::TemperatureOffset:
        return kRegTemperatureOffset;
    case SetOptions::HumidityOffset:
        return kRegHumidityOffset;
    case SetOptions::Baud:
        break;
    }
    return kRegBaud;
}

// Offsets are held in hundredths, so 150 means 1.5 degrees, and toHundredthsRegister() puts them
// into register form. A baud rate goes into the register as the plain number.
std::uint16_t registerValue(const SetOptions& set) {
    return set.target == SetOptions::Baud ? static_cast<std::uint16_t>(set.value)
                                          : toHundredthsRegister(set.value);
}

// What the reading shows of the value just written, in the written value's units.
int shown(const SensorReading& r, SetOptions::Target target) {
    switch (target) {
    case SetOptions::TemperatureOffset:
        return r.temperatureOffsetHundredths;
    case SetOptions::HumidityOffset:
        return r.humidityOffsetHundredths;
    case SetOptions::Baud:
        break;
    }
    return r.baud;
}

std::string valueText(const SetOptions& set, int value) {
    switch (set.target) {
    case SetOptions::TemperatureOffset:
        return hundredthsText(value) + " °C";
    case SetOptions::HumidityOffset:
        return hundredthsText(value) + " %RH";
    case SetOptions::Baud:
        break;
    }
    return said("{1} baud", {std::to_string(value)});
}

// The names are only marked for translation here; callers pass them through said() to get the text
// in the user's language.
const char* nameOf(SetOptions::Target target) {
    switch (target) {
    case SetOptions::TemperatureOffset:
        return N_("temperature offset");
    case SetOptions::HumidityOffset:
        return N_("humidity offset");
    case SetOptions::Baud:
        break;
    }
    return N_("baud rate");
}

// A stop after the write went out: the sensor may hold the new value, or not yet.
int stoppedAfterWrite(const GlobalOptions& options, const SetOptions& set) {
    // A baud rate has its own advice: the sensor may answer at the new rate or still at the old
    // one, so a plain read could miss it. The message names both.
    if (set.target == SetOptions::Baud)
        return stoppedStatus(said(
            "the write of {1} was sent: the sensor may be at the new rate; "
            "try `ht2207k-cli -b {2} read`, else -b {3} or `ht2207k-cli "
            "find`",
            {valueText(set, set.value), std::to_string(set.value), std::to_string(options.baud)}));
    return stoppedStatus(said("the write of the {1} {2} was sent: the sensor may hold it; check "
                              "with `ht2207k-cli read`",
                              {said(nameOf(set.target)), valueText(set, set.value)}));
}

} // namespace

int runSet(const GlobalOptions& options, const SetOptions& set) {
    WriteAudit audit(options, "ht2207k-cli set");
    // An audit that cannot be opened ends the command before the port is touched, so no write goes
    // out unrecorded.
    if (!audit.open())
        return kExitUsage;
    SensorLine line;
    if (const int status = openSensorLine(options, line); status != kExitDone)
        return status;
    // The audit's before: what the register holds, read first; unknown when no reading came.
    std::optional<std::uint16_t> before;
    // The extra read is made for the audit alone. If it fails, the write still goes ahead and the
    // old value stays unknown.
    if (audit.active()) {
        const Outcome held = ask(line, readFrame(options.address), options.retries);
        // Only a read has gone out so far, so the message can say for certain that nothing was
        // written.
        if (held.stopped)
            return stoppedStatus(said("nothing was written"));
        if (held.ok())
            before = wordIn(readingIn(held.reply), registerOf(set.target));
    }
    // Retries repeat the same value to the same register, so a write that arrives twice leaves the
    // same setting.
    const Outcome written =
        ask(line, writeFrame(options.address, registerOf(set.target), registerValue(set)),
            options.retries);
    // Depends on sent, not on success: a write whose reply was lost may have reached the sensor
    // and belongs in the audit.
    if (written.sent)
        audit.wrote(registerOf(set.target), before, registerValue(set));
    // The same distinction for a stop: before sending, nothing has changed; after it, the user is
    // told to check.
    if (written.stopped)
        return written.sent ? stoppedAfterWrite(options, set)
                            : stoppedStatus(said("nothing was written"));
    if (!written.ok()) {
        std::string message = failureMessage(written, line, options.address);
        // An exception is the sensor's own refusal, so the hint about the new rate is left out.
        // After other errors the reply may have been lost because of the change itself.
        if (set.target == SetOptions::Baud && written.error != ReplyError::Exception)
            message = said("{1}; the sensor may have taken the new rate all the same: try -b {2} "
                           "or `ht2207k-cli find`",
                           {message, std::to_string(set.value)});
        printError(message);
        return kExitNoReply;
    }
    // The check below has to use the new rate, or a sensor that did change over would seem silent.
    if (set.target == SetOptions::Baud) {
        // The sensor answers the write at the old rate and then changes over.
        if (const LineError cause = line.reopen(set.value); !cause.ok()) {
            printError(said(
                "cannot open {1} again at {2} baud: {3}",
                {line.device(), std::to_string(set.value), lineErrorText(cause, line.device())}));
            return kExitPort;
        }
    }
    const Outcome check = ask(line, readFrame(options.address), options.retries);
    if (check.stopped)
        return stoppedAfterWrite(options, set);
    if (!check.ok()) {
        std::string message = said("the sensor answered the write, but reading back failed: {1}",
                                   {failureMessage(check, line, options.address)});
        // For a baud rate this replaces the general message, since silence at the new rate may
        // mean that the sensor stayed at the old one.
        if (set.target == SetOptions::Baud)
            message = said("no valid reply at the new rate {1} baud ({2}): the sensor may still "
                           "be at {3} baud; try `ht2207k-cli -b {3} read` or `ht2207k-cli find`",
                           {std::to_string(set.value),
                            describeReplyError(check.error, check.exceptionCode),
                            std::to_string(options.baud)});
        printError(message);
        // Not kExitNoReply: the write was answered, and only its effect is unconfirmed.
        return kExitNotApplied;
    }
    const SensorReading reading = readingIn(check.reply);
    // Recorded before the comparison, so the audit also shows a value that differs from the one
    // written.
    audit.readBack(reading);
    // Both sides are whole numbers in the same units, so the comparison is exact: 150 written and
    // 149 read back counts as not applied.
    if (shown(reading, set.target) != set.value) {
        printError(said("the sensor answered the write, but its {1} reads {2}, not {3}",
                        {said(nameOf(set.target)), valueText(set, shown(reading, set.target)),
                         valueText(set, set.value)}));
        return kExitNotApplied;
    }
    // The reading is printed only once the value is confirmed, and it is the one the check was
    // made on.
    ReadingOutput output(options.format);
    output.write({std::chrono::system_clock::now(), options.address, reading, lineLabel(options)});
    return kExitDone;
}

} // namespace ht2207k::cli
