#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ht2207k::trend {

// A limit for each quantity, as given on the command line: "0.2C,1.0RH", "0.5C", "3RH".
struct Bounds {
    std::optional<double> temperature; // °C
    std::optional<double> humidity;    // %RH
};

// Nothing, with the reason in `error`, when the text is not such a pair.
std::optional<Bounds> parseBounds(std::string_view text, std::string* error);

} // namespace ht2207k::trend
