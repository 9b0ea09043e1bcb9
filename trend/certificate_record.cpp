/*
 * Picks one run out of a file with one JSON object per line and turns it into a CalibrationRecord.
 * readCalibrationRecord loads the whole file, collects its non-blank lines and parses just the one
 * asked for, so the other lines may hold anything. The field readers nest: figure and text go
 * through need, number through figure, and quantity and record build on them. A check that fails
 * at any depth throws a Refusal, which readCalibrationRecord catches and turns into an error code
 * and a detail.
 */
#include "trend/certificate_record.h"

#include "schema/log_schema.h"
#include "trend/input_file.h"

#include <nlohmann/json.hpp>

#include <string_view>
#include <vector>

namespace ht2207k::trend {

namespace {

using Json = nlohmann::json;
using namespace schema;

// The reason a line is refused, carried out of the nested reads.
struct Refusal {
    RecordError error;
    std::string detail;
};

// The reference points into `object` and lasts only as long as it does. A key that is there with
// null counts as found; what null means is up to the caller. `prefix` serves only the detail of
// the refusal.
const Json& need(const Json& object, std::string_view key, const std::string& prefix) {
    const auto it = object.find(std::string(key));
    if (it == object.end())
        throw Refusal{RecordError::MissingKey, prefix + std::string(key)};
    return *it;
}

// A figure, or null for one the run could not know.
std::optional<double> figure(const Json& object, std::string_view key,
                             const std::string& prefix = {}) {
    const Json& value = need(object, key, prefix);
    if (value.is_null())
        return std::nullopt;
    if (!value.is_number())
        throw Refusal{RecordError::BadValue, prefix + std::string(key)};
    return value.get<double>();
}

// Here null is refused as well, as a bad value, for the fields a record cannot do without.
double number(const Json& object, std::string_view key, const std::string& prefix = {}) {
    const std::optional<double> value = figure(object, key, prefix);
    if (!value)
        throw Refusal{RecordError::BadValue, prefix + std::string(key)};
    return *value;
}

// Null reads as an empty string, so a caller cannot tell the two apart; a missing key is still
// refused.
std::string text(const Json& object, std::string_view key, const std::string& prefix = {}) {
    const Json& value = need(object, key, prefix);
    if (value.is_null())
        return {};
    if (!value.is_string())
        throw Refusal{RecordError::BadValue, prefix + std::string(key)};
    return value.get<std::string>();
}

// A quantity the run did not calibrate is not in the line.
std::optional<CalibratedQuantity> quantity(const Json& line, std::string_view name,
                                           std::string_view referenceKey) {
    const auto it = line.find(std::string(name));
    if (it == line.end() || it->is_null())
        return std::nullopt;
    const std::string prefix = std::string(name) + ".";
    if (!it->is_object())
        throw Refusal{RecordError::BadValue, std::string(name)};
    const Json& before = need(*it, kBefore, prefix);
    const Json& after = need(*it, kAfter, prefix);
    // Checked before any figure is read: a key looked up in something that is not an object is
    // simply not found, and would be reported as missing rather than as a bad value. If both sides
    // are wrong, the first is named.
    if (!before.is_object() || !after.is_object())
        throw Refusal{RecordError::BadValue,
                      prefix + std::string(before.is_object() ? kAfter : kBefore)};
    CalibratedQuantity q;
    q.offsetBefore = figure(before, kOffset, prefix + std::string(kBefore) + ".");
    q.readingBefore = figure(before, kReading, prefix + std::string(kBefore) + ".");
    q.offsetAfter = figure(after, kOffset, prefix + std::string(kAfter) + ".");
    q.readingAfter = figure(after, kReading, prefix + std::string(kAfter) + ".");
    q.change = figure(*it, kChange, prefix);
    q.tolerance = figure(*it, kTolerance, prefix);
    q.result = text(*it, kResult, prefix);
    // This key stands at the top of the line, not inside the quantity, so it is reported without
    // the prefix. Once the quantity is there the key must be too, though it may be null.
    q.reference = figure(line, referenceKey);
    return q;
}

CalibrationRecord record(const Json& line) {
    if (!line.is_object())
        throw Refusal{RecordError::NotJson, "not a JSON object"};
    CalibrationRecord r;
    r.time = text(line, kTime);
    const std::optional<Millis> millis = parseIsoTime(r.time);
    if (!millis)
        throw Refusal{RecordError::BadValue, std::string(kTime)};
    r.millis = *millis;
    r.port = text(line, kPort);
    const double address = number(line, kAddress);
    // The range is tested first because casting a double that does not fit an int is undefined.
    // The last test refuses fractions: 12.5 casts to 12 and differs, while 12.0 passes.
    if (address < 1 || address > 247 || address != static_cast<int>(address))
        throw Refusal{RecordError::BadValue, std::string(kAddress)};
    r.address = static_cast<int>(address);
    r.operatorName = text(line, kOperator);
    r.reference = text(line, kReference);
    r.samples = static_cast<int>(number(line, kSamples));
    r.temperature = quantity(line, kTemperatureQuantity, kReferenceTemperature);
    r.humidity = quantity(line, kHumidityQuantity, kReferenceHumidity);
    // Newer than the keys above: a record without them was read back and not stopped.
    if (const auto it = line.find(std::string(kAfterReadBack));
        it != line.end() && it->is_boolean())
        r.afterReadBack = it->get<bool>();
    // Null reads the same as no key at all: an empty string.
    if (line.contains(std::string(kStoppedBy)))
        r.stoppedBy = text(line, kStoppedBy);
    return r;
}

// The carriage return goes too, so CRLF files read alike and a line of only "\r" counts as blank.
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
    // The views kept in `runs` point into the file's content, which has to outlive them.
    std::string_view rest = content;
    for (int number = 1; !rest.empty(); ++number) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = trimmed(rest.substr(0, end));
        if (!line.empty())
            runs.emplace_back(number, line);
        // Without the test for npos, end + 1 would wrap to 0 after a last line with no newline,
        // and the loop would never end.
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
    // The checks above keep the index in range: of three runs, 0 and 3 both pick index 2, and 1
    // picks index 0.
    const auto& [number, line] =
        runs[run == 0 ? runs.size() - 1 : static_cast<std::size_t>(run - 1)];
    out.line = number;
    // With exceptions turned off, a syntax error comes back as a discarded value instead of being
    // thrown.
    const Json json = Json::parse(line, nullptr, false);
    if (json.is_discarded()) {
        out.error = RecordError::NotJson;
        out.detail = "not JSON";
        return out;
    }
    try {
        // Assigned only once record has returned, so a refused line leaves out.record empty.
        out.record = record(json);
    } catch (const Refusal& refusal) {
        out.error = refusal.error;
        out.detail = refusal.detail;
    }
    return out;
}

} // namespace ht2207k::trend
