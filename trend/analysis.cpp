#include "trend/analysis.h"

#include "trend/number_text.h"

#include <cmath>

namespace ht2207k::trend {

namespace {

std::string seriesName(const std::vector<LogFile>& files, const SeriesReport& report) {
    return files[report.file].path + " address " + std::to_string(report.address);
}

const char* unitOf(Judgement::Quantity quantity) {
    return quantity == Judgement::Quantity::Temperature ? "°C" : "%RH";
}

const char* whatOf(const Judgement& j) {
    const bool t = j.quantity == Judgement::Quantity::Temperature;
    if (j.limit == Judgement::Limit::MaxDrift)
        return t ? "temperature drift per 24 h" : "humidity drift per 24 h";
    return t ? "temperature error" : "humidity error";
}

Judgement judged(std::size_t index, const SeriesReport& report, Judgement::Limit limit,
                 Judgement::Quantity quantity, double bound, const Gates& gates) {
    using U = Judgement::Unjudged;
    Judgement j{index, limit, quantity, bound, NAN, U::No, {}};
    const bool t = quantity == Judgement::Quantity::Temperature;
    if (report.isReference) {
        j.unjudged = U::IsTheReference;
    } else if (limit == Judgement::Limit::MaxDrift) {
        const QuantityStats& q = t ? report.stats.temperature : report.stats.humidity;
        j.value = q.driftPer24h;
        if (q.driftGap == DriftGap::ShortSpan)
            j.unjudged = U::ShortSpan;
        else if (std::isnan(q.driftPer24h))
            j.unjudged = U::TooFewReadings;
    } else if (!report.reference) {
        j.unjudged = U::NoReference;
    } else {
        const ReferenceStats& r = *report.reference;
        j.value = (t ? r.temperature : r.humidity).maxAbsError;
        if (r.joined == 0 && report.stats.temperature.count == 0)
            j.unjudged = U::TooFewReadings;
        else if (!r.referenceFound)
            j.unjudged = U::NoReference;
        else if (!(r.coverage >= gates.minCoverage))
            j.unjudged = U::LittleCoverage;
    }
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
            report.isReference = &series == ref;
            const IndexRange range = rangeOf(series, window.first, window.last);
            report.stats = seriesStats(series, range);
            if (reference && !report.isReference)
                report.reference = ref ? joinReference(series, range, *ref) : noReference(range);
            if (report.reference && report.reference->joined == 0)
                report.reference->temperature = report.reference->humidity = {NAN, NAN, NAN};
            if (withEvents)
                report.events = sensorEvents(series);
            reports.push_back(std::move(report));
        }
    }
    return reports;
}

namespace {

std::string judgementText(const Judgement& j, const std::vector<SeriesReport>& reports,
                          const Gates& gates) {
    using U = Judgement::Unjudged;
    const char* unit = unitOf(j.quantity);
    const std::string limit = shortText(j.bound) + " " + unit;
    const SeriesReport& report = reports[j.report];
    switch (j.unjudged) {
    case U::No:
        return fixedText(j.value, 3) + " " + unit + (j.within() ? ", within " : ", beyond ") +
               limit;
    case U::IsTheReference:
        return "not judged: it is the reference";
    case U::TooFewReadings:
        return "not judged: too few readings to judge against " + limit;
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
    case U::LittleCoverage:
        return "not judged: the reference covers " +
               fixedText(report.reference->coverage * 100, 1) + " % of its time, under the " +
               shortText(gates.minCoverage * 100) + " % asked (--min-coverage)";
    }
    return {};
}

} // namespace

Verdict judge(const std::vector<LogFile>& files, const std::vector<SeriesReport>& reports,
              const Gates& gates) {
    using L = Judgement::Limit;
    using Q = Judgement::Quantity;
    Verdict verdict;
    const std::pair<L, const Bounds*> limits[] = {{L::MaxDrift, &gates.maxDrift},
                                                  {L::MaxError, &gates.maxError}};
    const bool gated = gates.maxDrift.temperature || gates.maxDrift.humidity ||
                       gates.maxError.temperature || gates.maxError.humidity;
    if (gated && reports.empty())
        verdict.violations.push_back("no readings to judge");
    for (std::size_t i = 0; i < reports.size(); ++i)
        for (const auto& [limit, bounds] : limits)
            for (const auto& [quantity, bound] : {std::pair{Q::Temperature, bounds->temperature},
                                                  std::pair{Q::Humidity, bounds->humidity}})
                if (bound)
                    verdict.judgements.push_back(
                        judged(i, reports[i], limit, quantity, *bound, gates));
    for (Judgement& j : verdict.judgements) {
        j.text = judgementText(j, reports, gates);
        if (j.unjudged != Judgement::Unjudged::IsTheReference && !j.within())
            verdict.violations.push_back(seriesName(files, reports[j.report]) + " " + whatOf(j) +
                                         ": " + j.text);
    }
    // A limit that only met the reference judged nothing: that is no pass.
    for (const auto& [limit, bounds] : limits)
        for (const auto& [quantity, bound] : {std::pair{Q::Temperature, bounds->temperature},
                                              std::pair{Q::Humidity, bounds->humidity}}) {
            if (!bound || reports.empty())
                continue;
            bool any = false;
            std::string reference;
            for (const Judgement& j : verdict.judgements) {
                if (j.limit != limit || j.quantity != quantity)
                    continue;
                if (j.unjudged == Judgement::Unjudged::IsTheReference)
                    reference = seriesName(files, reports[j.report]);
                else
                    any = true;
            }
            if (!any)
                verdict.violations.push_back(
                    std::string(limit == L::MaxDrift ? "--max-drift" : "--max-error") + " " +
                    unitOf(quantity) + ": not judged: no series but the reference (" + reference +
                    ")");
        }
    return verdict;
}

std::vector<std::string> gateViolations(const std::vector<LogFile>& files,
                                        const std::vector<SeriesReport>& reports,
                                        const Gates& gates) {
    return judge(files, reports, gates).violations;
}

} // namespace ht2207k::trend
