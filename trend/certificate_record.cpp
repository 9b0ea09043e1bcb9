#include "trend/certificate_record.h"

#include "trend/input_file.h"

#include <nlohmann/json.hpp>

#include <string_view>
#include <vector>

namespace ht2207k::trend {

namespace {

using Json = nlohmann::json;

// The reason a line is refused, carried out of the nested reads.
struct Refusal {
    RecordError error;
    std::string detail;
};

const Json& need(const Json& object, const std::string& key, const std::string& prefix) {
    const auto it = object.find(key);
    if (it == object.end())
        throw Refusal{RecordError::MissingKey, prefix + key};
    return *it;
}

// A figure, or null for one the run could not know.
std::optional<double> figure(const Json& object, const std::string& key,
                             const std::string& prefix = {}) {
    const Json& value = need(object, key, prefix);
    if (value.is_null())
        return std::nullopt;
    if (!value.is_number())
        throw Refusal{RecordError::BadValue, prefix + key};
    return value.get<double>();
}

double number(const Json& object, const std::string& key, const std::string& prefix = {}) {
    const std::optional<double> value = figure(object, key, prefix);
    if (!value)
        throw Refusal{RecordError::BadValue, prefix + key};
    return *value;
}

std::string text(const Json& object, const std::string& key, const std::string& prefix = {}) {
    const Json& value = need(object, key, prefix);
    if (value.is_null())
        return {};
    if (!value.is_string())
        throw Refusal{RecordError::BadValue, prefix + key};
    return value.get<std::string>();
}

// A quantity the run did not calibrate is not in the line.
std::optional<CalibratedQuantity> quantity(const Json& line, const std::string& name,
                                           const std::string& referenceKey) {
    const auto it = line.find(name);
    if (it == line.end() || it->is_null())
        return std::nullopt;
    const std::string prefix = name + ".";
    if (!it->is_object())
        throw Refusal{RecordError::BadValue, name};
    const Json& before = need(*it, "before", prefix);
    const Json& after = need(*it, "after", prefix);
    if (!before.is_object() || !after.is_object())
        throw Refusal{RecordError::BadValue, prefix + (before.is_object() ? "after" : "before")};
    CalibratedQuantity q;
    q.offsetBefore = figure(before, "offset", prefix + "before.");
    q.readingBefore = figure(before, "reading", prefix + "before.");
    q.offsetAfter = figure(after, "offset", prefix + "after.");
    q.readingAfter = figure(after, "reading", prefix + "after.");
    q.change = figure(*it, "change", prefix);
    q.tolerance = figure(*it, "tolerance", prefix);
    q.result = text(*it, "result", prefix);
    q.reference = figure(line, referenceKey);
    return q;
}

CalibrationRecord record(const Json& line) {
    if (!line.is_object())
        throw Refusal{RecordError::NotJson, "not a JSON object"};
    CalibrationRecord r;
    r.time = text(line, "time");
    const std::optional<Millis> millis = parseIsoTime(r.time);
    if (!millis)
        throw Refusal{RecordError::BadValue, "time"};
    r.millis = *millis;
    r.port = text(line, "port");
    const double address = number(line, "address");
    if (address < 1 || address > 247 || address != static_cast<int>(address))
        throw Refusal{RecordError::BadValue, "address"};
    r.address = static_cast<int>(address);
    r.operatorName = text(line, "operator");
    r.reference = text(line, "reference");
    r.samples = static_cast<int>(number(line, "samples"));
    r.temperature = quantity(line, "temperature", "reference_temperature_c");
    r.humidity = quantity(line, "humidity", "reference_humidity_rh");
    // Newer than the keys above: a record without them was read back and not stopped.
    if (const auto it = line.find("after_read_back"); it != line.end() && it->is_boolean())
        r.afterReadBack = it->get<bool>();
    if (line.contains("stopped_by"))
        r.stoppedBy = text(line, "stopped_by");
    return r;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    return s;
}

} // namespace

RecordRead readCalibrationRecord(const std::string& path, int run) {
    RecordRead out;
    const WholeFile file = readWholeFile(path);
    if (file.error != InputError::None) {
        out.error = RecordError::Unreadable;
        out.cause = file.error == InputError::NotRegular ? 0 : file.cause;
        return out;
    }
    const std::string& content = file.content;

    // The runs, by their line numbers in the file.
    std::vector<std::pair<int, std::string_view>> runs;
    std::string_view rest = content;
    for (int number = 1; !rest.empty(); ++number) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = trimmed(rest.substr(0, end));
        if (!line.empty())
            runs.emplace_back(number, line);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    if (runs.empty()) {
        out.error = RecordError::Empty;
        return out;
    }
    if (run < 0 || run > static_cast<int>(runs.size())) {
        out.error = RecordError::NoSuchRun;
        out.line = static_cast<int>(runs.size());
        return out;
    }
    const auto& [number, line] =
        runs[run == 0 ? runs.size() - 1 : static_cast<std::size_t>(run - 1)];
    out.line = number;
    const Json json = Json::parse(line, nullptr, false);
    if (json.is_discarded()) {
        out.error = RecordError::NotJson;
        out.detail = "not JSON";
        return out;
    }
    try {
        out.record = record(json);
    } catch (const Refusal& refusal) {
        out.error = refusal.error;
        out.detail = refusal.detail;
    }
    return out;
}

} // namespace ht2207k::trend
