/*
 * Reads single samples back from Prometheus text. sampleValue walks the lines, skips comments and
 * other names, and has sampleLabels split the labels of each candidate before it compares them.
 */
#pragma once

#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>

// The labels of a Prometheus sample line: name{a="1",b="x"} value.
inline std::map<std::string, std::string> sampleLabels(const std::string& line) {
    std::map<std::string, std::string> labels;
    // Searching for the closing brace from the end lets a quoted label value contain one.
    const std::size_t open = line.find('{'), close = line.rfind('}');
    if (open == std::string::npos || close == std::string::npos)
        return labels;
    const std::regex label(R"re(([a-zA-Z_][a-zA-Z0-9_]*)="((?:[^"\\]|\\.)*)")re");
    const std::string inside = line.substr(open + 1, close - open - 1);
    // Values keep their escapes as written: a\"b stays four characters, backslash included.
    for (std::sregex_iterator m(inside.begin(), inside.end(), label), end; m != end; ++m)
        labels[(*m)[1]] = (*m)[2];
    return labels;
}

// The value of the sample `name` whose labels include `having`, in a textfile's text.
inline std::optional<double> sampleValue(const std::string& text, const std::string& name,
                                         const std::map<std::string, std::string>& having) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        // Comparing up to the brace or space matches the whole name, so x does not match x_total.
        const std::size_t nameEnd = line.find_first_of("{ ");
        if (nameEnd == std::string::npos || line.compare(0, nameEnd, name) != 0)
            continue;
        const std::map<std::string, std::string> labels = sampleLabels(line);
        bool matches = true;
        // Labels outside `having` are ignored; an empty `having` takes the first sample of that
        // name.
        for (const auto& [key, value] : having)
            matches = matches && labels.count(key) && labels.at(key) == value;
        if (!matches)
            continue;
        // Starting at the last brace skips spaces inside label values.
        const std::size_t valueAt =
            line.find(' ', line.rfind('}') == std::string::npos ? nameEnd : line.rfind('}'));
        if (valueAt == std::string::npos)
            return std::nullopt;
        try {
            return std::stod(line.substr(valueAt + 1));
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}
