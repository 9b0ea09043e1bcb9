#pragma once

#include "trend/analysis.h"

#include <string>
#include <vector>

namespace ht2207k::trend {

// The statistics for scripts: {"files": [{path, rows, skipped}], "series": [{file, address,
// temperature_c: {...}, humidity_rh: {...}, reference: {...}}], ...}. Numbers with a point
// whatever the locale; null where there is no value.
std::string jsonReport(const std::vector<LogFile>& files, const std::vector<SeriesReport>& reports,
                       const std::vector<std::string>& violations);

// The same for a person, in the window's words.
std::string textReport(const std::vector<LogFile>& files, const std::vector<SeriesReport>& reports,
                       const std::vector<std::string>& violations);

// "已读 N 行，跳过 M 行": the status bar's words for one file.
std::string rowsText(std::size_t rows, std::size_t skipped);

} // namespace ht2207k::trend
