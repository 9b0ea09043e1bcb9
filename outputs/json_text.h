#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace ht2207k::outputs {

// The command line's JSON, one value on one line: compact, the keys in the order they were
// put in (ordered_json), strings as nlohmann escapes them, and each floating-point number
// to the hundredth with two decimals and a point, as every number ht2207k-cli prints
// ("25.00", not 25.0; modbus::hundredthsText). Strings must be UTF-8 already (validUtf8);
// anything else goes out as U+FFFD.
std::string jsonText(const nlohmann::ordered_json& value);

// A value kept in hundredths, as the number jsonText writes as "25.00".
nlohmann::ordered_json hundredthsJson(int hundredths);

} // namespace ht2207k::outputs
