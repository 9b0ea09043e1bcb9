#pragma once

#include <string>
#include <string_view>

namespace ht2207k::outputs {

// Names from outside (a port link's name, a config value) are bytes, not necessarily UTF-8;
// Prometheus label values, JSON strings, MQTT topics and influx tags must be.

// The text with every byte that is not part of a well-formed UTF-8 sequence (overlong forms,
// surrogates and code points beyond U+10FFFF included) replaced with U+FFFD.
std::string validUtf8(std::string_view text);

// Whether the text is well-formed UTF-8.
bool isValidUtf8(std::string_view text);

inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD"; // U+FFFD

} // namespace ht2207k::outputs
