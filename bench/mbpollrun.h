#pragma once

#include <string>

// mbpoll polling the same simulator at 50 ms for the given time, its output timestamped line
// by line: a request starts at its "-- Polling" line and ends when the last register is
// printed. Prints "key value" lines; returns the exit code.
int runMbpoll(const std::string& device, int baud, int seconds);
