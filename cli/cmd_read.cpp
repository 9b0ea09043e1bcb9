#include "commands.h"

#include "exit_status.h"
#include "reading_output.h"
#include "session.h"

int runRead(const GlobalOptions& options) {
    SensorLine line;
    if (const int status = openSensorLine(options, line); status != kExitDone)
        return status;
    const std::optional<SensorReading> reading = readSensor(line, options.address, options.retries);
    if (!reading)
        return kExitNoReply;
    ReadingOutput output(options.format);
    output.write({std::chrono::system_clock::now(), options.address, *reading});
    return kExitDone;
}
