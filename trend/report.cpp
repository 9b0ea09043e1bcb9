#include "trend/report.h"

#include "schema/log_schema.h"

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

Json quantityJson(const QuantityStats& q) {
    return {{"count", q.count},
            {"mean", q.mean},
            {"min", q.min},
            {"max", q.max},
            {"std", q.std},
            {"drift_per_24h", q.driftPer24h},
            {"settling_s", number(q.settlingSeconds)}};
}

Json errorJson(const ErrorStats& e) {
    return {{"mean_error", e.meanError},
            {"max_abs_error", e.maxAbsError},
            {"error_drift_per_24h", e.errorDriftPer24h}};
}

// A baud rate stays an integer; an offset is a number with its decimals.
Json eventValue(const SensorEvent& e, double value) {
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

Json seriesJson(const std::vector<LogFile>& files, const SeriesReport& r) {
    Json series = {{"file", files[r.file].path},
                   {"address", r.address},
                   {"is_reference", r.isReference},
                   {schema::kTemperature, quantityJson(r.stats.temperature)},
                   {schema::kHumidity, quantityJson(r.stats.humidity)}};
    if (r.reference)
        series["reference"] = {{"joined", r.reference->joined},
                               {"gaps", r.reference->gaps},
                               {schema::kTemperature, errorJson(r.reference->temperature)},
                               {schema::kHumidity, errorJson(r.reference->humidity)}};
    Json& events = series["events"] = Json::array();
    for (const SensorEvent& e : r.events)
        events.push_back(eventJson(e));
    return series;
}

// Fixed decimals for a person; "—" where there is no value.
std::string fixed(double value, int decimals) {
    if (!std::isfinite(value))
        return "—";
    char text[40];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    // printf follows LC_NUMERIC; the report is the same on every desktop.
    for (char& c : text)
        if (c == ',')
            c = '.';
    return text;
}

std::string quantityText(const char* name, const QuantityStats& q, int decimals) {
    return std::string("  ") + name + ": 计数 " + std::to_string(q.count) + "，平均 " +
           fixed(q.mean, decimals) + "，最小 " + fixed(q.min, decimals) + "，最大 " +
           fixed(q.max, decimals) + "，标准差 " + fixed(q.std, decimals + 1) + "，漂移/24h " +
           fixed(q.driftPer24h, decimals + 1) + "，稳定时间 " +
           (q.settlingSeconds ? fixed(*q.settlingSeconds, 0) + " s" : std::string("未稳定")) + "\n";
}

std::string errorText(const char* name, const ErrorStats& e, int decimals) {
    return std::string("    ") + name + ": 平均误差 " + fixed(e.meanError, decimals) +
           "，最大|误差| " + fixed(e.maxAbsError, decimals) + "，误差漂移/24h " +
           fixed(e.errorDriftPer24h, decimals + 1) + "\n";
}

} // namespace

std::string rowsText(std::size_t rows, std::size_t skipped) {
    return "已读 " + std::to_string(rows) + " 行，跳过 " + std::to_string(skipped) + " 行";
}

std::string jsonReport(const std::vector<LogFile>& files, const std::vector<SeriesReport>& reports,
                       const std::vector<std::string>& violations) {
    Json report = {{"files", Json::array()}, {"series", Json::array()}, {"violations", violations}};
    for (const LogFile& file : files)
        report["files"].push_back(
            {{"path", file.path}, {"rows", file.log->rows()}, {"skipped", file.log->skipped()}});
    for (const SeriesReport& r : reports)
        report["series"].push_back(seriesJson(files, r));
    // A path that is not UTF-8 (a file name is bytes) has U+FFFD where it is not.
    return report.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string textReport(const std::vector<LogFile>& files, const std::vector<SeriesReport>& reports,
                       const std::vector<std::string>& violations) {
    std::string out;
    for (const LogFile& file : files)
        out += file.path + ": " + rowsText(file.log->rows(), file.log->skipped()) + "\n";
    for (const SeriesReport& r : reports) {
        out += files[r.file].path + " 地址 " + std::to_string(r.address) +
               (r.isReference ? "（参考）" : "") + "\n";
        out += quantityText("温度 (°C)", r.stats.temperature, 2);
        out += quantityText("湿度 (%RH)", r.stats.humidity, 2);
        if (r.reference) {
            out += "  参考: 已对齐 " + std::to_string(r.reference->joined) + "，缺口 " +
                   std::to_string(r.reference->gaps) + "\n";
            out += errorText("温度 (°C)", r.reference->temperature, 2);
            out += errorText("湿度 (%RH)", r.reference->humidity, 2);
        }
        for (const SensorEvent& e : r.events)
            out += "  事件 " + isoUtcTime(e.time) + " " + std::string(eventColumn(e.what)) + " " +
                   fixed(e.before, e.what == SensorEvent::What::Baud ? 0 : 2) + " → " +
                   fixed(e.after, e.what == SensorEvent::What::Baud ? 0 : 2) + "\n";
    }
    for (const std::string& v : violations)
        out += "超出限值: " + v + "\n";
    return out;
}

} // namespace ht2207k::trend
