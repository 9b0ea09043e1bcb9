/*
 * Splits the limit text at its commas, reads a number and a unit from each part and stores the
 * number under the quantity the unit names. The first part that does not fit ends the parse with a
 * message and no bounds.
 */
#include "trend/bounds.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace ht2207k::trend {

namespace {

std::string lower(std::string_view text) {
    std::string out;
    for (const char c : text)
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

std::optional<Bounds> parseBounds(std::string_view text, std::string* error) {
    Bounds bounds;
    std::size_t start = 0;
    // The equal sign lets an empty last part through to be refused: after "0.2C," start is 5, the
    // text's size, and the empty part holds no number.
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        const std::string_view part =
            text.substr(start, comma == std::string_view::npos ? comma : comma - start);
        double value = 0;
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        const std::string unit = lower(part.substr(static_cast<std::size_t>(end - part.data())));
        // from_chars accepts "inf" and "nan", hence the finite test.
        if (ec != std::errc{} || !std::isfinite(value) || value < 0) {
            *error = "'" + std::string(part) + "' is not a limit such as 0.2C or 1.0RH";
            return std::nullopt;
        }
        if (unit == "c" || unit == "°c") {
            // A repeated unit overwrites: "0.2C,0.5C" leaves 0.5.
            bounds.temperature = value;
        } else if (unit == "rh" || unit == "%rh") {
            bounds.humidity = value;
        } else {
            *error = "'" + std::string(part) + "' has no unit: C for °C or RH for %RH";
            return std::nullopt;
        }
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return bounds;
}

} // namespace ht2207k::trend
