#pragma once

#include "serial/row_file.h"

#include <QString>

namespace ht2207k::serial {

// The window's words for its traffic log and its audit trail, in this one place.

// Why the log at `path` was not opened: "PATH: cannot open the traffic log: CAUSE", or that it
// is no traffic log.
QString trafficLogOpenText(const QString& path, const FileError& error);

// A line the disk did not take, said once: the file and errno.
QString trafficLogWriteText(const QString& path, int error);

// Why --audit's file at `path` was not opened, as trafficLogOpenText says it of the log.
QString auditOpenText(const QString& path, const FileError& error);
// An audit line the disk did not take, said once.
QString auditWriteText(const QString& path, int error);

} // namespace ht2207k::serial
