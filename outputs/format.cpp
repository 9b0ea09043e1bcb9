/*
 * Maps output formats to their names and file extensions to formats.
 */
#include "outputs/format.h"

#include <string>

namespace ht2207k::outputs {

std::string_view formatName(Format format) {
    switch (format) {
    case Format::Text:
        return "text";
    case Format::Csv:
        return "csv";
    case Format::Json:
        return "json";
    case Format::Influx:
        return "influx";
    }
    return "text";
}

std::optional<Format> formatOfFile(std::string_view file) {
    // Finding the last dot or slash together keeps a folder's dot from counting: "logs.d/run"
    // stops at the slash and has no extension, while "a.b.CSV" gives "CSV".
    const std::size_t dot = file.find_last_of("./");
    if (dot == std::string_view::npos || file[dot] != '.')
        return std::nullopt;
    std::string extension(file.substr(dot + 1));
    // Lowers ASCII letters only, whatever the locale.
    for (char& ch : extension)
        ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    if (extension == "csv")
        return Format::Csv;
    if (extension == "json" || extension == "jsonl")
        return Format::Json;
    if (extension == "lp" || extension == "influx")
        return Format::Influx;
    return std::nullopt;
}

} // namespace ht2207k::outputs
