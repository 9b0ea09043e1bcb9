#include "cli/commands.h"

#include "cli/exit_status.h"
#include "cli/reading_output.h"
#include "cli/session.h"
#include "cli/stop_signal.h"

namespace ht2207k::cli {

using namespace modbus;

int runRead(const GlobalOptions& options) {
    SensorLine line;
    if (const int status = openSensorLine(options, line); status != kExitDone)
        return status;
    const std::optional<SensorReading> reading = readSensor(line, options.address, options.retries);
    if (!reading)
        return stopRequested() ? stoppedStatus() : kExitNoReply;
    ReadingOutput output(options.format);
    output.write({std::chrono::system_clock::now(), options.address, *reading});
    return kExitDone;
}

} // namespace ht2207k::cli
