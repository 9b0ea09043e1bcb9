#include "trend/analysis.h"

#include <cmath>
#include <cstdio>

namespace ht2207k::trend {

namespace {

std::string limitText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string seriesName(const std::vector<LogFile>& files, const SeriesReport& report) {
    return files[report.file].path + " address " + std::to_string(report.address);
}

// A sentence when |value| is above the limit, or when there is no value to judge.
void check(std::vector<std::string>& out, const std::string& what, double value,
           std::optional<double> limit, const char* unit) {
    if (!limit)
        return;
    if (std::isnan(value)) {
        out.push_back(what + ": too few readings to judge against " + limitText(*limit) + " " +
                      unit);
    } else if (std::abs(value) > *limit) {
        char text[160];
        std::snprintf(text, sizeof text, ": %.3f %s, beyond %s %s", value, unit,
                      limitText(*limit).c_str(), unit);
        out.push_back(what + text);
    }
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
                report.reference = ref ? joinReference(series, range, *ref)
                                       : ReferenceStats{0, range.size(), {}, {}};
            if (report.reference && report.reference->joined == 0)
                report.reference->temperature = report.reference->humidity = {NAN, NAN, NAN};
            if (withEvents)
                report.events = sensorEvents(series);
            reports.push_back(std::move(report));
        }
    }
    return reports;
}

std::vector<std::string> gateViolations(const std::vector<LogFile>& files,
                                        const std::vector<SeriesReport>& reports,
                                        const Gates& gates) {
    std::vector<std::string> out;
    const bool gated = gates.maxDrift.temperature || gates.maxDrift.humidity ||
                       gates.maxError.temperature || gates.maxError.humidity;
    if (gated && reports.empty())
        out.push_back("no readings to judge");
    for (const SeriesReport& report : reports) {
        if (report.isReference)
            continue;
        const std::string name = seriesName(files, report);
        check(out, name + " temperature drift per 24 h", report.stats.temperature.driftPer24h,
              gates.maxDrift.temperature, "°C");
        check(out, name + " humidity drift per 24 h", report.stats.humidity.driftPer24h,
              gates.maxDrift.humidity, "%RH");
        const ErrorStats none{NAN, NAN, NAN};
        const ReferenceStats* ref = report.reference ? &*report.reference : nullptr;
        check(out, name + " temperature error",
              ref ? ref->temperature.maxAbsError : none.maxAbsError, gates.maxError.temperature,
              "°C");
        check(out, name + " humidity error", ref ? ref->humidity.maxAbsError : none.maxAbsError,
              gates.maxError.humidity, "%RH");
    }
    return out;
}

} // namespace ht2207k::trend
