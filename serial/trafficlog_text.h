#pragma once

#include "serial/row_file.h"

#include <QString>

namespace ht2207k::serial {

// The window's words for its traffic log, in this one place.

// Why the log at `path` was not opened: "PATH: cannot open the traffic log: CAUSE", or that it
// is no traffic log.
QString trafficLogOpenText(const QString& path, const FileError& error);

// A line the disk did not take, said once: the file and errno.
QString trafficLogWriteText(const QString& path, int error);

} // namespace ht2207k::serial
