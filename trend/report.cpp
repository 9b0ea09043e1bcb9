#include "trend/report.h"

#include "outputs/reading_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace ht2207k::trend {

namespace {

using ht2207k::outputs::jsonString;

// Shortest text that reads back as the same double; to_chars ignores the locale.
std::string number(double value) {
    if (!std::isfinite(value))
        return "null";
    char buffer[40];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc{} ? std::string(buffer, end) : "null";
}

std::string number(const std::optional<double>& value) {
    return value ? number(*value) : "null";
}

std::string quantityJson(const QuantityStats& q) {
    return "{\"count\":" + std::to_string(q.count) + ",\"mean\":" + number(q.mean) +
           ",\"min\":" + number(q.min) + ",\"max\":" + number(q.max) + ",\"std\":" + number(q.std) +
           ",\"drift_per_24h\":" + number(q.driftPer24h) +
           ",\"settling_s\":" + number(q.settlingSeconds) + "}";
}

std::string errorJson(const ErrorStats& e) {
    return "{\"mean_error\":" + number(e.meanError) +
           ",\"max_abs_error\":" + number(e.maxAbsError) +
           ",\"error_drift_per_24h\":" + number(e.errorDriftPer24h) + "}";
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
    std::string out = "{\"files\":[";
    for (std::size_t i = 0; i < files.size(); ++i) {
        out += (i ? "," : "") + std::string("{\"path\":") + jsonString(files[i].path) +
               ",\"rows\":" + std::to_string(files[i].log->rows()) +
               ",\"skipped\":" + std::to_string(files[i].log->skipped()) + "}";
    }
    out += "],\"series\":[";
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const SeriesReport& r = reports[i];
        out += (i ? "," : "") + std::string("{\"file\":") + jsonString(files[r.file].path) +
               ",\"address\":" + std::to_string(r.address) +
               ",\"is_reference\":" + (r.isReference ? "true" : "false") +
               ",\"temperature_c\":" + quantityJson(r.stats.temperature) +
               ",\"humidity_rh\":" + quantityJson(r.stats.humidity);
        if (r.reference)
            out += ",\"reference\":{\"joined\":" + std::to_string(r.reference->joined) +
                   ",\"gaps\":" + std::to_string(r.reference->gaps) +
                   ",\"temperature_c\":" + errorJson(r.reference->temperature) +
                   ",\"humidity_rh\":" + errorJson(r.reference->humidity) + "}";
        out += ",\"events\":[";
        for (std::size_t e = 0; e < r.events.size(); ++e)
            out += (e ? "," : "") + std::string("{\"time\":") +
                   jsonString(isoUtcTime(r.events[e].time)) +
                   ",\"what\":" + jsonString(eventColumn(r.events[e].what)) +
                   ",\"old\":" + number(r.events[e].before) +
                   ",\"new\":" + number(r.events[e].after) + "}";
        out += "]}";
    }
    out += "],\"violations\":[";
    for (std::size_t i = 0; i < violations.size(); ++i)
        out += (i ? "," : "") + jsonString(violations[i]);
    return out + "]}\n";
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
            out += "  事件 " + isoUtcTime(e.time) + " " + eventColumn(e.what) + " " +
                   fixed(e.before, e.what == SensorEvent::What::Baud ? 0 : 2) + " → " +
                   fixed(e.after, e.what == SensorEvent::What::Baud ? 0 : 2) + "\n";
    }
    for (const std::string& v : violations)
        out += "超出限值: " + v + "\n";
    return out;
}

} // namespace ht2207k::trend
