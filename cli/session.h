#pragma once

#include "cli/option_values.h"
#include "cli/port_error.h"
#include "line/listen_port.h"
#include "line/sensor_client.h"

#include <string>

namespace ht2207k::cli {

// What every verb that talks to the sensor shares: the messages, opening the port, one read.

// "ht2207k-cli: MESSAGE" on standard error.
void printError(const std::string& message);

// Opens the port of -p at the options' rate, COMn resolved anew each time (an adapter plugged
// back in may be another device node). `watch` sees each step of the line too, -v or not.
PortError lineOpenError(const GlobalOptions& options, line::SensorLine& line,
                        line::Trace watch = {});
// Opens -p's port to listen only (monitor): no lock, nothing sent; `device` the one it names.
PortError listenPortError(const GlobalOptions& options, line::ListenPort& port,
                          std::string& device);
// The same as lineOpenError; kExitDone, or kExitPort after saying why.
int openSensorLine(const GlobalOptions& options, line::SensorLine& line);

// "stopped by SIGINT: WHAT" on standard error; the exit status for the signal (130, 143).
int stoppedStatus(const std::string& what = {});

// One reading of `address` with the options' retries; the failure already said when empty,
// unless a stop signal ended it (stopRequested()).
std::optional<modbus::SensorReading> readSensor(line::SensorLine& line, int address, int retries);

} // namespace ht2207k::cli
