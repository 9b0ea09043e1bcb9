/*
 * Reads the given addresses in turn over one open line and prints each reading, going on after a
 * sensor that gives none.
 */
#include "cli/commands.h"

#include "cli/exit_status.h"
#include "cli/session.h"
#include "cli/stop_signal.h"
#include "outputs/reading_output.h"

namespace ht2207k::cli {

using namespace line;
using namespace outputs;

using namespace modbus;

int runRead(const GlobalOptions& options) {
    SensorLine line;
    if (const int status = openSensorLine(options, line); status != kExitDone)
        return status;
    ReadingOutput output(options.format);
    bool allAnswered = true;
    for (const int address : options.addresses) {
        const std::optional<SensorReading> reading = readSensor(line, address, options.retries);
        // Tested before the missing reading, so that a stop is not taken for a silent sensor.
        if (stopRequested())
            return stoppedStatus();
        if (!reading) {
            allAnswered = false;
            continue;
        }
        output.write({std::chrono::system_clock::now(), address, *reading, lineLabel(options)});
    }
    // One missing reading is enough for kExitNoReply, even if others were printed.
    return allAnswered ? kExitDone : kExitNoReply;
}

} // namespace ht2207k::cli
