#pragma once

#include <string>
#include <vector>

// A program to start: a name for the report, its argument list and, for a built ht2207k,
// the driver library preloaded into it.
struct StartProgram {
    std::string name;
    std::vector<std::string> argv;
    std::string preload;
};

// Time from starting a process to its window painted, the median of `runs` starts, and its
// resident memory once shown; with `countInstructions`, also the instructions executed up to
// that paint (one run under callgrind: the count barely varies). For an empty window ("bare"), one
// holding a single Chinese label ("label"), the tool linked into this harness ("tool") and each of
// `programs`.
int runStartup(const char* self, int runs, bool countInstructions,
               const std::vector<StartProgram>& programs);

// The child side: shows the tool ("tool"), an empty window ("bare") or one holding a single
// Chinese label ("label"), reports once it is painted, and exits.
int startupChild(int argc, char** argv, const char* mode);
