/*
 * Counts substrings and splits captured text into lines for checks on output.
 */
#pragma once

#include <sstream>
#include <string>
#include <vector>

// What the tests read in a program's output.

inline std::size_t countOf(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    // Resuming one character on counts overlaps too: "aa" is found twice in "aaa".
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
