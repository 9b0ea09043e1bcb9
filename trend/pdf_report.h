#pragma once

#include "trend/analysis.h"

#include <QSize>
#include <QString>

#include <vector>

namespace ht2207k::trend {

// The record of a drift test on A4: the title, the time the logs span and the time of the
// report, the chart (as vectors, laid out at `chartSize`), the statistics with the errors
// against the reference, and the limits with the verdict of each quantity of each series,
// as the gates judged it. False, with the cause in `error`, when the file cannot be written.
bool writePdfReport(const std::vector<LogFile>& files, const std::vector<SeriesReport>& reports,
                    const Gates& gates, const Verdict& verdict, const QString& title,
                    QSize chartSize, const QString& path, QString* error);

} // namespace ht2207k::trend
