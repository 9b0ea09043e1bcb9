#pragma once

#include "cli/command_line.h"

namespace ht2207k::cli {

// The verbs of ht2207k-cli, each in its own file. Every value has been checked before one
// runs; each returns the exit status.

int runPorts();
int runRead(const GlobalOptions& options);
int runWatch(const GlobalOptions& options, const WatchOptions& watch);
int runSet(const GlobalOptions& options, const SetOptions& set);
int runFind(const GlobalOptions& options, const FindOptions& find);
int runCalibrate(const GlobalOptions& options, const CalibrateOptions& calibrate);
int runUnpublish(const GlobalOptions& options, const UnpublishOptions& unpublish);
int runDiag(const GlobalOptions& options, const DiagOptions& diag);
// Prints the frames another master's bus carries; sends nothing, takes no lock.
int runMonitor(const GlobalOptions& options, const MonitorOptions& monitor);
// The watch's textfile with every address down; opens no port.
int runMarkDown(const GlobalOptions& options, const WatchOptions& watch);

} // namespace ht2207k::cli
