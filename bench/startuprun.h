#pragma once

// Time from starting a process to its window painted, for the tool and for a bare Qt window,
// each the median of `runs` starts, and the resident memory of each once shown.
int runStartup(const char* self, int runs);

// The child side: shows the tool ("tool"), an empty window ("bare") or one holding a single
// Chinese label ("label"), reports once it is painted, and quits.
int startupChild(int argc, char** argv, const char* mode);
