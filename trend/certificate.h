#pragma once

#include "trend/analysis.h"
#include "trend/certificate_record.h"

#include <QString>

#include <vector>

namespace ht2207k::trend {

// One calibration run as a one-page A4 certificate: the sensor, the date, the operator and
// the reference; per quantity the offsets and readings before and after against the
// reference, the change, the tolerance and the result; and, given the log of the hours
// after the run (`drift` may be empty), its chart. False, with the cause in `error`, when
// the file cannot be written.
bool writeCertificate(const CalibrationRecord& record, const std::vector<LogFile>& drift,
                      const QString& path, QString* error);

} // namespace ht2207k::trend
