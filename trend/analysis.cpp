/*
 * Turns the parsed logs into one report per series, then holds those reports against the limits.
 * analyse finds the reference through findSeries, takes each series' statistics over the window
 * and joins the other series to the reference. judge runs judged for each limit that is set on
 * each report, and Verdict::passed reduces the outcome to yes or no. Judgements and unused limits
 * name a report by its index, so the vector given to judge must keep its order while the verdict
 * is read.
 */
#include "trend/analysis.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ht2207k::trend {

namespace {

// The order of the tests decides which reason is given. The reference comes first, since it must
// never count as a failure.
Judgement judged(std::size_t index, const SeriesReport& report, Judgement::Limit limit,
                 Judgement::Quantity quantity, double bound, const Gates& gates) {
    using U = Judgement::Unjudged;
    Judgement j{index, limit, quantity, bound, NAN, U::No};
    const bool t = quantity == Judgement::Quantity::Temperature;
    if (report.isReference) {
        j.unjudged = U::IsTheReference;
    } else if (limit == Judgement::Limit::MaxDrift) {
        const QuantityStats& q = t ? report.stats.temperature : report.stats.humidity;
        j.value = q.driftPer24h;
        // A short span is named before the NaN test, so the more precise reason wins.
        if (q.driftGap == DriftGap::ShortSpan)
            j.unjudged = U::ShortSpan;
        else if (std::isnan(q.driftPer24h))
            j.unjudged = U::TooFewReadings;
    } else if (!report.reference) {
        j.unjudged = U::NoReference;
    } else {
        // A series without readings is reported as such even when the reference is missing too.
        // The coverage test is negated so that a NaN coverage also counts as too little; 0.85
        // against a minimum of 0.9 ends here as well.
        const ReferenceStats& r = *report.reference;
        j.value = (t ? r.temperature : r.humidity).maxAbsError;
        if (r.joined == 0 && report.stats.temperature.count == 0)
            j.unjudged = U::TooFewReadings;
        else if (!r.referenceFound)
            j.unjudged = U::NoReference;
        else if (!(r.coverage >= gates.minCoverage))
            j.unjudged = U::LittleCoverage;
    }
    // Drops a figure already copied, such as the error of a barely covered series.
    // Judgement::within has to look at the reason first, because NaN is not greater than any
    // bound.
    if (j.unjudged != U::No)
        j.value = NAN;
    return j;
}

} // namespace

namespace {

// Every reading a gap: the reference asked for is in none of the files.
ReferenceStats noReference(IndexRange range) {
    ReferenceStats stats;
    stats.gaps = range.size();
    stats.coverage = 0;
    stats.referenceFound = false;
    return stats;
}

} // namespace

const Series* findSeries(const std::vector<LogFile>& files, std::size_t file, int address) {
    // Must come before the range check, which kAnyFile would fail. Each inner call gets a real
    // index, so the recursion is one level deep and the earliest file wins.
    if (file == ReferenceChoice::kAnyFile) {
        for (std::size_t f = 0; f < files.size(); ++f)
            if (const Series* found = findSeries(files, f, address))
                return found;
        return nullptr;
    }
    if (file >= files.size() || !files[file].log)
        return nullptr;
    const std::vector<Series>& all = files[file].log->series();
    if (address == 0)
        return all.empty() ? nullptr : &all.front();
    for (const Series& series : all)
        if (series.address == address)
            return &series;
    return nullptr;
}

std::optional<TimeWindow> timeSpan(const std::vector<LogFile>& files) {
    // Starts inside out, so the first row replaces both ends; if no row turns up, first stays
    // above last and the result is empty. Series of 100 to 500 and 50 to 300 give 50 to 500.
    TimeWindow span{std::numeric_limits<Millis>::max(), std::numeric_limits<Millis>::min()};
    for (const LogFile& file : files)
        for (const Series& series : file.log->series())
            if (series.size() > 0) {
                span.first = std::min(span.first, series.time.front());
                span.last = std::max(span.last, series.time.back());
            }
    if (span.first > span.last)
        return std::nullopt;
    return span;
}

std::vector<SeriesReport> analyse(const std::vector<LogFile>& files,
                                  const std::optional<ReferenceChoice>& reference,
                                  TimeWindow window, bool withEvents) {
    const Series* ref =
        reference ? findSeries(files, reference->file, reference->address) : nullptr;
    std::vector<SeriesReport> reports;
    for (std::size_t f = 0; f < files.size(); ++f) {
        for (const Series& series : files[f].log->series()) {
            SeriesReport report;
            report.file = f;
            report.address = series.address;
            // Compares the objects, not the sensor addresses, because two logs can hold the same
            // address.
            report.isReference = &series == ref;
            const IndexRange range = rangeOf(series, window.first, window.last);
            report.stats = seriesStats(series, range);
            // A reference asked for but not found still gets a record, with zero coverage; if none
            // was asked for, the field stays empty. judged answers NoReference to either, once the
            // series has readings.
            if (reference && !report.isReference)
                report.reference = ref ? joinReference(series, range, *ref) : noReference(range);
            if (report.reference && report.reference->joined == 0)
                report.reference->temperature = report.reference->humidity = {NAN, NAN, NAN};
            // Events come from the whole series, not just from the window.
            if (withEvents)
                report.events = sensorEvents(series);
            reports.push_back(std::move(report));
        }
    }
    return reports;
}

bool Verdict::passed() const {
    // With no limit set, all three lists and flags stay clear and the verdict is a pass.
    if (nothingToJudge || !unused.empty())
        return false;
    return std::none_of(judgements.begin(), judgements.end(),
                        [](const Judgement& j) { return j.fails(); });
}

Verdict judge(const std::vector<SeriesReport>& reports, const Gates& gates) {
    using L = Judgement::Limit;
    using Q = Judgement::Quantity;
    Verdict verdict;
    verdict.minCoverage = gates.minCoverage;
    const std::pair<L, const Bounds*> limits[] = {{L::MaxDrift, &gates.maxDrift},
                                                  {L::MaxError, &gates.maxError}};
    // Judgements are added limit by limit, so two reports give indices 0, 1, 0, 1; the stable sort
    // below makes that 0, 0, 1, 1 and keeps limit and quantity order within a report.
    for (const auto& [limit, bounds] : limits)
        for (const auto& [quantity, bound] : {std::pair{Q::Temperature, bounds->temperature},
                                              std::pair{Q::Humidity, bounds->humidity}}) {
            if (!bound)
                continue;
            if (reports.empty())
                verdict.nothingToJudge = true;
            bool any = false;
            UnusedLimit unused{limit, quantity, 0};
            for (std::size_t i = 0; i < reports.size(); ++i) {
                verdict.judgements.push_back(judged(i, reports[i], limit, quantity, *bound, gates));
                if (reports[i].isReference)
                    unused.reference = i;
                else
                    any = true;
            }
            // If the only series is the reference, its judgement does not fail, so this entry is
            // what keeps the verdict from passing.
            if (!any && !reports.empty())
                verdict.unused.push_back(unused);
        }
    // By series, as the reports list them.
    std::stable_sort(verdict.judgements.begin(), verdict.judgements.end(),
                     [](const Judgement& a, const Judgement& b) { return a.report < b.report; });
    return verdict;
}

} // namespace ht2207k::trend
