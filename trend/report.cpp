/*
 * Turns the parsed logs, the statistics of each series and the verdict of the gates into a JSON
 * document for scripts and a text for people. Both reports go through the files first, then the
 * series, and take the sentences of judgementText and violationTexts, so they word a failure
 * alike. Nothing is judged here except in gateViolations, which calls judge itself. Series and
 * judgements refer to each other by index, so the files, reports and verdict passed in must belong
 * together and keep their order.
 */
#include "trend/report.h"

#include "schema/log_schema.h"
#include "trend/number_text.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>

namespace ht2207k::trend {

namespace {

using Json = nlohmann::ordered_json;

// null where there is no value; nlohmann writes a double that is not finite as null too.
Json number(const std::optional<double>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// drift_reason is null exactly when driftGap is None; otherwise it holds the sentence that tells
// why the drift has no value.
Json quantityJson(const QuantityStats& q) {
    return {{"count", q.count},
            {"mean", q.mean},
            {"min", q.min},
            {"max", q.max},
            {"std", q.std},
            {"drift_per_24h", q.driftPer24h},
            {"drift_se_per_24h", q.driftSePer24h},
            {"drift_reason", q.driftGap == DriftGap::None ? Json(nullptr) : Json(driftGapText(q))},
            {"settling_s", number(q.settlingSeconds)}};
}

// Errors of a series that joined no reference row are NaN and so come out as null, not as zeros.
Json errorJson(const ErrorStats& e) {
    return {{"mean_error", e.meanError},
            {"max_abs_error", e.maxAbsError},
            {"error_drift_per_24h", e.errorDriftPer24h}};
}

// A baud rate stays an integer; an offset is a number with its decimals.
Json eventValue(const SensorEvent& e, double value) {
    // Without the cast the library would write 9600.0 for a rate of 9600, since the event holds
    // both kinds of value as double.
    if (e.what == SensorEvent::What::Baud)
        return static_cast<long long>(value);
    return value;
}

Json eventJson(const SensorEvent& e) {
    return {{"time", isoUtcTime(e.time)},
            {"what", eventColumn(e.what)},
            {"old", eventValue(e, e.before)},
            {"new", eventValue(e, e.after)}};
}

// The spelling for JSON; the text report and the violations name the same limits by their command
// line options.
const char* limitKey(Judgement::Limit limit) {
    return limit == Judgement::Limit::MaxDrift ? "max_drift" : "max_error";
}

// The same names are the keys of the statistics in a series, so a script can go from a gate's
// quantity straight to the figures it was judged on.
std::string quantityKey(Judgement::Quantity quantity) {
    return std::string(quantity == Judgement::Quantity::Temperature ? schema::kTemperature
                                                                    : schema::kHumidity);
}

// report.file is an index into files, so this must be the list the reports were made from.
std::string seriesName(const std::vector<LogFile>& files, const SeriesReport& report) {
    return files[report.file].path + " address " + std::to_string(report.address);
}

const char* unitOf(Judgement::Quantity quantity) {
    return quantity == Judgement::Quantity::Temperature ? "°C" : "%RH";
}

// Names drift and error apart for the violations, which give the quantity in words and not by its
// key.
const char* whatOf(const Judgement& j) {
    const bool t = j.quantity == Judgement::Quantity::Temperature;
    if (j.limit == Judgement::Limit::MaxDrift)
        return t ? "temperature drift per 24 h" : "humidity drift per 24 h";
    return t ? "temperature error" : "humidity error";
}

Json judgementJson(const Judgement& j, const std::vector<SeriesReport>& reports,
                   const Verdict& verdict) {
    // An unjudged limit has null for value and within, so a script cannot take a default number
    // for a measurement or a missing verdict for a pass; text then gives the reason.
    const bool judged = j.unjudged == Judgement::Unjudged::No;
    return {{"limit", limitKey(j.limit)},
            {"quantity", quantityKey(j.quantity)},
            {"bound", j.bound},
            {"judged", judged},
            {"value", judged ? Json(j.value) : Json(nullptr)},
            {"within", judged ? Json(j.within()) : Json(nullptr)},
            {"text", judgementText(j, reports, verdict)}};
}

Json fileJson(const LogFile& file) {
    // Starts as an array because a default Json is null: a file with no rows left out must still
    // give [].
    Json leftOut = Json::array();
    for (const LeftOutRow& row : file.log->leftOut())
        leftOut.push_back({{"line", row.line},
                           {"address", row.address},
                           {"time", row.time},
                           {"why", leftOutText(row.why)}});
    return {{"path", file.path},
            {"rows", file.log->rows()},
            {"skipped", file.log->skipped()},
            {"out_of_order", file.log->outOfOrder()},
            {"left_out", leftOut}};
}

// Takes the index and not the report itself, because the judgements point to their series by its
// place in reports.
Json seriesJson(const std::vector<LogFile>& files, const std::vector<SeriesReport>& reports,
                std::size_t index, const Verdict& verdict) {
    const SeriesReport& r = reports[index];
    Json series = {{"file", files[r.file].path},
                   {"address", r.address},
                   {"is_reference", r.isReference},
                   {schema::kTemperature, quantityJson(r.stats.temperature)},
                   {schema::kHumidity, quantityJson(r.stats.humidity)}};
    // The reference member is missing altogether, not null, for a series without reference
    // statistics. Coverage is held as a share and written as a percentage: 0.75 becomes 75.
    if (r.reference)
        series["reference"] = {{"joined", r.reference->joined},
                               {"gaps", r.reference->gaps},
                               {"coverage_pct", r.reference->coverage * 100},
                               {schema::kTemperature, errorJson(r.reference->temperature)},
                               {schema::kHumidity, errorJson(r.reference->humidity)}};
    Json& events = series["events"] = Json::array();
    for (const SensorEvent& e : r.events)
        events.push_back(eventJson(e));
    // The events must be complete before this key is added: ordered_json keeps its members in a
    // vector, so a new one can move the others and leave the events reference dangling.
    Json& gates = series["gates"] = Json::array();
    // The verdict holds the judgements of all series in one list, so those of this series are
    // picked out by index.
    for (const Judgement& j : verdict.judgements)
        if (j.report == index)
            gates.push_back(judgementJson(j, reports, verdict));
    return series;
}

// Fixed decimals for a person; "—" where there is no value.
std::string fixed(double value, int decimals) {
    if (!std::isfinite(value))
        return "—";
    return fixedText(value, decimals);
}

// With decimals = 2 the mean, minimum and maximum get two decimals, the deviation and the drift
// three, and the standard error four, as the later figures are usually much smaller. The name is
// passed untranslated and looked up here.
std::string quantityText(const char* name, const QuantityStats& q, int decimals,
                         const Words& words) {
    // The "±" part appears only with a finite standard error, so a drift without one stands alone.
    const std::string drift =
        fixed(q.driftPer24h, decimals + 1) +
        (std::isfinite(q.driftSePer24h) ? " ± " + fixed(q.driftSePer24h, decimals + 2) : "");
    // The reason follows the drift directly, in %8 after %7; it brings its own brackets and is
    // empty when there is a drift.
    const std::string gap =
        q.driftGap == DriftGap::None
            ? std::string()
            : filled(words(TREND_TEXT("TrendReport", "（%1）")), {driftGapText(q)});
    // This asks whether there is a value, not whether it is zero: a series settled from the start
    // shows "0 s", one that never settled shows the words for it.
    const std::string settling = q.settlingSeconds ? fixed(*q.settlingSeconds, 0) + " s"
                                                   : words(TREND_TEXT("TrendReport", "未稳定"));
    return "  " +
           filled(words(TREND_TEXT("TrendReport", "%1: 计数 %2，平均 %3，最小 %4，最大 %5，"
                                                  "标准差 %6，漂移/24h %7%8，稳定时间 %9")),
                  {words(name), std::to_string(q.count), fixed(q.mean, decimals),
                   fixed(q.min, decimals), fixed(q.max, decimals), fixed(q.std, decimals + 1),
                   drift, gap, settling}) +
           "\n";
}

// Indented two spaces deeper than quantityText, as these lines stand below the reference line of
// their series. The drift gets one decimal more than the errors.
std::string errorText(const char* name, const ErrorStats& e, int decimals, const Words& words) {
    return "    " +
           filled(
               words(TREND_TEXT("TrendReport", "%1: 平均误差 %2，最大|误差| %3，误差漂移/24h %4")),
               {words(name), fixed(e.meanError, decimals), fixed(e.maxAbsError, decimals),
                fixed(e.errorDriftPer24h, decimals + 1)}) +
           "\n";
}

// The quantities' names in the text report, as the chart's axes have them.
const char* const kTemperatureName = TREND_TEXT("TrendReport", "温度 (°C)");
// Kept as source text and translated only when a line is built, because the words to use are known
// only at the call.
const char* const kHumidityName = TREND_TEXT("TrendReport", "湿度 (%RH)");

} // namespace

const char* leftOutText(LeftOutRow::Why why) {
    // There is no default case, so a compiler can warn when a new reason has no text here; the
    // return below serves values outside the enumeration.
    switch (why) {
    case LeftOutRow::Why::BeforeYear2000:
        return "before 2000";
    case LeftOutRow::Why::AfterTheFile:
        return "more than a day after the file was last written";
    case LeftOutRow::Why::AwayFromItsRun:
        return "far in time from the rows around it";
    }
    return "";
}

std::string driftGapText(const QuantityStats& q) {
    switch (q.driftGap) {
    case DriftGap::None:
        return {};
    case DriftGap::TooFewReadings:
        return "too few readings at distinct times";
    case DriftGap::ShortSpan:
        // spanSeconds is in seconds but kMinDriftSpan in milliseconds, hence the division by
        // 1000.0 before both appear in one sentence.
        return "the readings span " + fixedText(q.spanSeconds, 0) + " s; a drift per 24 h needs " +
               fixedText(kMinDriftSpan / 1000.0, 0) + " s or more";
    }
    return {};
}

// j.report must be a valid index into reports. The sentence is in English whatever the language of
// the report around it, since no Words are passed in.
std::string judgementText(const Judgement& j, const std::vector<SeriesReport>& reports,
                          const Verdict& verdict) {
    using U = Judgement::Unjudged;
    const char* unit = unitOf(j.quantity);
    const std::string limit = shortText(j.bound) + " " + unit;
    const SeriesReport& report = reports[j.report];
    switch (j.unjudged) {
    // Within or beyond comes from j.within(), not from the number as printed, so a value just past
    // its bound may look equal to it after rounding to three decimals.
    case U::No:
        return fixedText(j.value, 3) + " " + unit + (j.within() ? ", within " : ", beyond ") +
               limit;
    case U::IsTheReference:
        return "not judged: it is the reference";
    case U::TooFewReadings:
        return "not judged: too few readings to judge against " + limit;
    // The span is that of the judged quantity, so temperature and humidity each quote their own
    // statistics.
    case U::ShortSpan: {
        const QuantityStats& q = j.quantity == Judgement::Quantity::Temperature
                                     ? report.stats.temperature
                                     : report.stats.humidity;
        return "not judged: its readings span " + fixedText(q.spanSeconds, 0) +
               " s, and a drift per 24 h needs " + fixedText(kMinDriftSpan / 1000.0, 0) +
               " s or more";
    }
    case U::NoReference:
        return "not judged: the reference is in none of the files";
    // Reads the coverage through report.reference, so this reason may only be given to a series
    // that has reference statistics. Both shares are shown as percentages: a minimum of 0.9 reads
    // "90 %".
    case U::LittleCoverage:
        return "not judged: the reference covers " +
               fixedText(report.reference->coverage * 100, 1) + " % of its time, under the " +
               shortText(verdict.minCoverage * 100) + " % asked (--min-coverage)";
    }
    return {};
}

// The order is fixed: the lack of readings, then failed judgements in the verdict's order, then
// unused limits. An empty list means that nothing failed.
std::vector<std::string> violationTexts(const std::vector<LogFile>& files,
                                        const std::vector<SeriesReport>& reports,
                                        const Verdict& verdict) {
    std::vector<std::string> out;
    if (verdict.nothingToJudge)
        out.push_back("no readings to judge");
    // fails() decides, not the comparison with the bound alone, because a limit that could not be
    // judged can fail the test as well.
    for (const Judgement& j : verdict.judgements)
        if (j.fails())
            out.push_back(seriesName(files, reports[j.report]) + " " + whatOf(j) + ": " +
                          judgementText(j, reports, verdict));
    // These limits have no judgement to report, so they are named by option. The unit tells the
    // two quantities apart, as both share one option name: "--max-drift °C" and "--max-drift %RH".
    for (const UnusedLimit& u : verdict.unused)
        out.push_back(
            std::string(u.limit == Judgement::Limit::MaxDrift ? "--max-drift " : "--max-error ") +
            unitOf(u.quantity) + ": not judged: no series but the reference (" +
            seriesName(files, reports[u.reference]) + ")");
    return out;
}

// Judges the reports anew on each call; where a verdict is already at hand, violationTexts gives
// the same sentences without that work.
std::vector<std::string> gateViolations(const std::vector<LogFile>& files,
                                        const std::vector<SeriesReport>& reports,
                                        const Gates& gates) {
    return violationTexts(files, reports, judge(reports, gates));
}

// The read and skipped counts are shown even when zero, the other two only when there is something
// to count. Each clause is a text of its own and brings its leading comma.
std::string rowsText(const LogParser& log, const Words& words) {
    std::string text = filled(words(TREND_TEXT("TrendReport", "已读 %1 行，跳过 %2 行")),
                              {std::to_string(log.rows()), std::to_string(log.skipped())});
    if (const std::size_t n = log.outOfOrder())
        text += filled(words(TREND_TEXT("TrendReport", "，乱序 %1 行")), {std::to_string(n)});
    if (const std::size_t n = log.leftOut().size())
        text += filled(words(TREND_TEXT("TrendReport", "，时间不可信 %1 行")), {std::to_string(n)});
    return text;
}

// The result is one compact line with a newline at its end. Text such as "°C" stays UTF-8 and is
// not escaped, and keys keep the order in which they were added.
std::string jsonReport(const std::vector<LogFile>& files, const std::vector<SeriesReport>& reports,
                       const Verdict& verdict) {
    // Both lists start as empty arrays, so that a run without files or series gives [] and not
    // null.
    Json report = {{"files", Json::array()},
                   {"series", Json::array()},
                   {"violations", violationTexts(files, reports, verdict)}};
    for (const LogFile& file : files)
        report["files"].push_back(fileJson(file));
    for (std::size_t i = 0; i < reports.size(); ++i)
        report["series"].push_back(seriesJson(files, reports, i, verdict));
    // A path that is not UTF-8 (a file name is bytes) has U+FFFD where it is not.
    return report.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

// Each file comes with its left-out rows, then each series with its statistics, reference, events
// and limits, and last the violations. Only the frames of the lines go through words; reasons and
// judgements are put in as they are.
std::string textReport(const std::vector<LogFile>& files, const std::vector<SeriesReport>& reports,
                       const Verdict& verdict, const Words& words) {
    std::string out;
    for (const LogFile& file : files) {
        out += file.path + ": " + rowsText(*file.log, words) + "\n";
        for (const LeftOutRow& row : file.log->leftOut())
            out += "  " +
                   filled(words(TREND_TEXT("TrendReport", "第 %1 行 地址 %2 时间 %3 不计: %4")),
                          {std::to_string(row.line), std::to_string(row.address), row.time,
                           leftOutText(row.why)}) +
                   "\n";
    }
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const SeriesReport& r = reports[i];
        out += filled(words(TREND_TEXT("TrendReport", "%1 地址 %2")),
                      {files[r.file].path, std::to_string(r.address)}) +
               (r.isReference ? words(TREND_TEXT("TrendReport", "（参考）")) : "") + "\n";
        out += quantityText(kTemperatureName, r.stats.temperature, 2, words);
        out += quantityText(kHumidityName, r.stats.humidity, 2, words);
        if (r.reference) {
            out += "  " +
                   filled(words(TREND_TEXT("TrendReport", "参考: 已对齐 %1，缺口 %2，覆盖 %3 %")),
                          {std::to_string(r.reference->joined), std::to_string(r.reference->gaps),
                           fixed(r.reference->coverage * 100, 1)}) +
                   "\n";
            out += errorText(kTemperatureName, r.reference->temperature, 2, words);
            out += errorText(kHumidityName, r.reference->humidity, 2, words);
        }
        for (const SensorEvent& e : r.events) {
            // A baud rate is shown whole, an offset with two decimals: 9600 and 0.25.
            const int decimals = e.what == SensorEvent::What::Baud ? 0 : 2;
            out += "  " +
                   filled(words(TREND_TEXT("TrendReport", "事件 %1 %2 %3 → %4")),
                          {isoUtcTime(e.time), std::string(eventColumn(e.what)),
                           fixed(e.before, decimals), fixed(e.after, decimals)}) +
                   "\n";
        }
        // Lists each limit of the series, met or not; those that failed appear again among the
        // violations at the end.
        for (const Judgement& j : verdict.judgements)
            if (j.report == i)
                out +=
                    "  " +
                    filled(words(TREND_TEXT("TrendReport", "限值 %1 %2: %3")),
                           {j.limit == Judgement::Limit::MaxDrift ? "--max-drift" : "--max-error",
                            std::string(quantityKey(j.quantity)),
                            judgementText(j, reports, verdict)}) +
                    "\n";
    }
    for (const std::string& v : violationTexts(files, reports, verdict))
        out += filled(words(TREND_TEXT("TrendReport", "超出限值: %1")), {v}) + "\n";
    return out;
}

} // namespace ht2207k::trend
