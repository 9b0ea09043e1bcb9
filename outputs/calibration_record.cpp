/*
 * Turns the outcome of one calibration run into a single JSON line, and recognises such a line at
 * the end of a file. recordLine fills an ordered object through small helpers that write null for
 * whatever was not known, so a record has its full set of keys whatever the run achieved.
 * isRecordFile leans on that: it asks for the same top-level keys, so the two functions have to
 * change together.
 */
#include "outputs/calibration_record.h"

#include "modbus/local_time.h"
#include "outputs/json_text.h"
#include "outputs/utf8_text.h"
#include "schema/log_schema.h"

namespace ht2207k::outputs {

using Json = nlohmann::ordered_json;

namespace {

Json hundredthsOrNull(const std::optional<int>& hundredths) {
    return hundredths ? hundredthsJson(*hundredths) : Json(nullptr);
}

Json state(const std::optional<int>& offset, const std::optional<int>& reading) {
    using namespace schema;
    Json object = Json::object();
    object[kOffset] = hundredthsOrNull(offset);
    object[kReading] = hundredthsOrNull(reading);
    return object;
}

std::string_view resultName(RecordedQuantity::Result result) {
    using namespace schema;
    switch (result) {
    case RecordedQuantity::Moved:
        return kResultMoved;
    case RecordedQuantity::WithinNoise:
        return kResultWithinNoise;
    case RecordedQuantity::Restored:
        return kResultRestored;
    case RecordedQuantity::Unchanged:
        return kResultUnchanged;
    // Leaves the switch for the return below it, so a value outside the enumerators also reads as
    // uncertain and not as a success.
    case RecordedQuantity::Uncertain:
        break;
    }
    return kResultUncertain;
}

Json quantityJson(const std::optional<RecordedQuantity>& q) {
    using namespace schema;
    // A quantity that was not calibrated keeps its key in the record, with null for its value.
    if (!q)
        return nullptr;
    Json object;
    object[kBefore] = state(q->offsetBefore, q->readingBefore);
    object[kAfter] = state(q->offsetAfter, q->readingAfter);
    object[kChange] = hundredthsOrNull(q->change);
    object[kTolerance] = hundredthsOrNull(q->tolerance);
    object[kResult] = std::string(resultName(q->result));
    return object;
}

Json textOrNull(const std::string& text) {
    // An empty string means "none given" and becomes null; other text is passed through validUtf8
    // because jsonText needs UTF-8.
    return text.empty() ? Json(nullptr) : Json(validUtf8(text));
}

} // namespace

std::string recordLine(const CalibrationRecord& r) {
    using namespace schema;
    Json object;
    object[kTime] = modbus::isoLocalTime(r.time);
    object[kPort] = validUtf8(r.port);
    object[kAddress] = r.address;
    object[kOperator] = validUtf8(r.operatorName);
    object[kReference] = textOrNull(r.referenceName);
    object[kReferenceTemperature] = hundredthsOrNull(r.referenceTemperature);
    object[kReferenceHumidity] = hundredthsOrNull(r.referenceHumidity);
    object[kSamples] = r.samples;
    object[kTemperatureQuantity] = quantityJson(r.temperature);
    object[kHumidityQuantity] = quantityJson(r.humidity);
    object[kAfterReadBack] = r.afterReadBack;
    object[kStoppedBy] = textOrNull(r.stoppedBy);
    return jsonText(object);
}

bool isRecordFile(const serial::FileEnds& ends) {
    using namespace schema;
    // With exceptions turned off, a torn or foreign line parses to a discarded value, which is no
    // object and is refused below.
    const Json line = Json::parse(ends.lastLine, nullptr, false);
    if (!line.is_object())
        return false;
    // Presence alone is tested, since a null is a valid value for several of these keys.
    for (const std::string_view name :
         {kTime, kPort, kAddress, kOperator, kReference, kReferenceTemperature, kReferenceHumidity,
          kSamples, kTemperatureQuantity, kHumidityQuantity, kAfterReadBack, kStoppedBy})
        if (!line.contains(name))
            return false;
    // Reading a const object by a key it lacks is not allowed, so this has to come after the loop.
    return line[kTime].is_string() && line[kSamples].is_number_integer();
}

} // namespace ht2207k::outputs
