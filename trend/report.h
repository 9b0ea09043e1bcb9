#pragma once

#include "trend/analysis.h"
#include "trend/words.h"

#include <string>
#include <vector>

namespace ht2207k::trend {

// The statistics for scripts: {"files": [{path, rows, skipped, out_of_order, left_out}],
// "series": [{file, address, temperature_c: {...}, humidity_rh: {...}, reference: {...},
// gates: [...]}], "violations": [...]} (docs/man/ht2207k-trend.1). Numbers with a point
// whatever the locale; null where there is no value.
std::string jsonReport(const std::vector<LogFile>& files, const std::vector<SeriesReport>& reports,
                       const Verdict& verdict);

// The same for a person, in the window's words: Chinese, or the words given.
std::string textReport(const std::vector<LogFile>& files, const std::vector<SeriesReport>& reports,
                       const Verdict& verdict, const Words& words = asWritten);

// A judgement in words: "1.000 °C, beyond 0.2 °C", "not judged: ...".
std::string judgementText(const Judgement& judgement, const std::vector<SeriesReport>& reports,
                          const Verdict& verdict);

// What fails the test, one sentence each: a series beyond a limit, a series not judged (the
// reference aside), a limit that met no series but the reference.
std::vector<std::string> violationTexts(const std::vector<LogFile>& files,
                                        const std::vector<SeriesReport>& reports,
                                        const Verdict& verdict);

// The violations of these gates.
std::vector<std::string> gateViolations(const std::vector<LogFile>& files,
                                        const std::vector<SeriesReport>& reports,
                                        const Gates& gates);

// "已读 N 行，跳过 M 行" and the rows out of order or left out, where there are any: the
// status bar's words for one file.
std::string rowsText(const LogParser& log, const Words& words = asWritten);

// Why a row was left out.
const char* leftOutText(LeftOutRow::Why why);
// Why a drift is null; empty where it is not.
std::string driftGapText(const QuantityStats& q);

} // namespace ht2207k::trend
