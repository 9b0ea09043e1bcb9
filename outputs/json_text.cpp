/*
 * Writes a JSON value as compact text by walking it recursively: append handles objects and
 * arrays, scalarText the rest. Only floating-point numbers get two decimals; integers are dumped
 * as they are.
 */
#include "outputs/json_text.h"

#include "modbus/hundredths_text.h"
#include "modbus/sensor_registers.h"

#include <cmath>
#include <limits>

namespace ht2207k::outputs {

namespace {

using Json = nlohmann::ordered_json;

std::string scalarText(const Json& value) {
    if (value.is_number_float()) {
        // Back to the hundredths it was made of; beyond an int, or not finite, as nlohmann
        // writes it (null for NaN).
        const double hundredths = std::round(value.get<double>() * modbus::kValueScale);
        // NaN fails this comparison too, so it falls through to dump.
        if (std::abs(hundredths) <= std::numeric_limits<int>::max())
            return modbus::hundredthsText(static_cast<int>(hundredths));
    }
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void append(const Json& value, std::string& out) {
    if (value.is_object()) {
        out += '{';
        const char* separator = "";
        for (const auto& [key, item] : value.items()) {
            out += separator;
            // The key goes through scalarText to be quoted and escaped like any other string.
            out += scalarText(key);
            out += ':';
            append(item, out);
            separator = ",";
        }
        out += '}';
    } else if (value.is_array()) {
        out += '[';
        const char* separator = "";
        for (const Json& item : value) {
            out += separator;
            append(item, out);
            separator = ",";
        }
        out += ']';
    } else {
        out += scalarText(value);
    }
}

} // namespace

nlohmann::ordered_json hundredthsJson(int hundredths) {
    // The cast makes the result floating-point, which is how scalarText knows to give it two
    // decimals: 2500 becomes 25.0 and is written "25.00".
    return hundredths / static_cast<double>(modbus::kValueScale);
}

std::string jsonText(const nlohmann::ordered_json& value) {
    std::string out;
    append(value, out);
    return out;
}

} // namespace ht2207k::outputs
