#include "outputs/json_text.h"

#include "outputs/reading_format.h"

#include <cmath>

namespace ht2207k::outputs {

namespace {

using Json = nlohmann::ordered_json;

std::string scalarText(const Json& value) {
    if (value.is_number_float()) {
        const double number = value.get<double>();
        return std::isfinite(number) ? twoDecimals(number) : "null";
    }
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void append(const Json& value, std::string& out) {
    if (value.is_object()) {
        out += '{';
        const char* separator = "";
        for (const auto& [key, item] : value.items()) {
            out += separator;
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

std::string jsonText(const nlohmann::ordered_json& value) {
    std::string out;
    append(value, out);
    return out;
}

} // namespace ht2207k::outputs
