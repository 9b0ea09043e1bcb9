#pragma once

#include <optional>
#include <string_view>

namespace ht2207k::outputs {

// How readings are written: a line of text, CSV, JSON Lines or InfluxDB line protocol.
enum class Format { Text, Csv, Json, Influx };

// The name -f takes for the format: "text", "csv", "json", "influx".
std::string_view formatName(Format format);
// The format a file's extension names (any case): .csv, .json or .jsonl, .lp or .influx.
std::optional<Format> formatOfFile(std::string_view file);

} // namespace ht2207k::outputs
