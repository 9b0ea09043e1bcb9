#pragma once

#include <set>
#include <sstream>
#include <string>

// A program's --help and its manual page, compared by the long options each names.

// The long options listed in --help: each at the start of an indented line.
inline std::set<std::string> helpOptions(const std::string& help) {
    std::set<std::string> names;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("  -"))
            continue;
        const std::size_t at = line.find("--");
        names.insert(line.substr(at, line.find(' ', at) - at));
    }
    return names;
}

// The long options the manual page has entries for: a .TP line, then .B, .BI or .BR with
// the option, whose dashes roff spells \-.
inline std::set<std::string> manualOptions(const std::string& manual) {
    std::set<std::string> names;
    std::istringstream lines(manual);
    bool entry = false;
    for (std::string line; std::getline(lines, line); entry = line == ".TP") {
        const std::size_t at = line.find("\\-\\-");
        if (!entry || !line.starts_with(".B") || at == std::string::npos)
            continue;
        std::string name;
        for (std::size_t i = at; i < line.size() && line[i] != ' ' && line[i] != '"'; ++i)
            if (line[i] != '\\')
                name += line[i];
        names.insert(name);
    }
    return names;
}
