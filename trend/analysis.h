#pragma once

#include "trend/bounds.h"
#include "trend/events.h"
#include "trend/log_parser.h"
#include "trend/reference_join.h"
#include "trend/statistics.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ht2207k::trend {

// One log as read so far.
struct LogFile {
    std::string path;
    const LogParser* log = nullptr;
};

// The series the others are compared with: an address in one of the logs (0: the first
// address the log holds), or in the first log that holds it.
struct ReferenceChoice {
    static constexpr std::size_t kAnyFile = std::numeric_limits<std::size_t>::max();
    std::size_t file = kAnyFile;
    int address = 0;
};

struct SeriesReport {
    std::size_t file = 0;
    int address = 1;
    bool isReference = false;
    SeriesStats stats;
    std::optional<ReferenceStats> reference;
    std::vector<SensorEvent> events;
};

struct TimeWindow {
    Millis first = std::numeric_limits<Millis>::min();
    Millis last = std::numeric_limits<Millis>::max();
};

// The statistics of every series over the window, each joined to the reference when there
// is one (the reference itself is not compared with itself), and, when asked, its events.
std::vector<SeriesReport> analyse(const std::vector<LogFile>& files,
                                  const std::optional<ReferenceChoice>& reference,
                                  TimeWindow window = {}, bool withEvents = true);

// The time of the first and of the last row the logs hold; nothing without a row.
std::optional<TimeWindow> timeSpan(const std::vector<LogFile>& files);

// The series of that address in that file (0: its first; kAnyFile: the first file holding
// it), if the logs hold one.
const Series* findSeries(const std::vector<LogFile>& files, std::size_t file, int address);

// Limits an end-of-line test sets: each as an absolute value.
struct Gates {
    Bounds maxDrift; // |drift per 24 h|
    Bounds maxError; // |reading - reference|, the largest
    // How much of a series' time the reference must cover for its error to be judged.
    double minCoverage = 0.9;
};

// One limit on one quantity of one series, and what became of it.
struct Judgement {
    enum class Limit { MaxDrift, MaxError };
    enum class Quantity { Temperature, Humidity };
    // Why a series was not judged.
    enum class Unjudged {
        No,             // judged
        IsTheReference, // the others are judged against it
        TooFewReadings, // no value at all
        ShortSpan,      // a drift needs kMinDriftSpan of readings
        NoReference,    // the reference asked for is in no file
        LittleCoverage, // the reference covers less of its time than Gates::minCoverage
    };
    std::size_t report = 0; // into the reports
    Limit limit = Limit::MaxDrift;
    Quantity quantity = Quantity::Temperature;
    double bound = 0;
    double value = 0; // NaN where not judged
    Unjudged unjudged = Unjudged::No;
    bool within() const { return unjudged == Unjudged::No && !(std::abs(value) > bound); }
    // What fails the test: beyond the bound, or not judged (the reference aside).
    bool fails() const { return unjudged != Unjudged::IsTheReference && !within(); }
};

// A limit that met no series but the reference: nothing was judged, and that is no pass.
struct UnusedLimit {
    Judgement::Limit limit = Judgement::Limit::MaxDrift;
    Judgement::Quantity quantity = Judgement::Quantity::Temperature;
    std::size_t reference = 0; // the report of the reference
};

struct Verdict {
    std::vector<Judgement> judgements; // by report, then limit and quantity
    std::vector<UnusedLimit> unused;
    bool nothingToJudge = false; // limits, and not one series
    double minCoverage = 0.9;    // as the gates had it
    bool passed() const;
};

// Every limit set, on every series.
Verdict judge(const std::vector<SeriesReport>& reports, const Gates& gates);

} // namespace ht2207k::trend
