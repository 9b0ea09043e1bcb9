#pragma once

#include <chrono>
#include <string>
#include <vector>

using BenchClock = std::chrono::steady_clock;

// Microseconds as a plain number, for the tables.
double micros(BenchClock::duration d);

struct Spread {
    double min = 0, median = 0, p99 = 0; // microseconds
    std::size_t count = 0;
};
Spread spreadOf(std::vector<double> samples);

// CPU time (user + system) of this process, or of its waited-for children.
BenchClock::duration cpuTimeSelf();
// The system (kernel) part of it.
BenchClock::duration systemTimeSelf();
// Resident memory of this process in KiB.
long residentKiB();

// Wire time of request and reply on an 8N1 line.
double wireMicros(int requestBytes, int replyBytes, int baud);

// "key value" lines on stdout for run.sh to read.
void report(const std::string& key, double value);
void report(const std::string& key, const Spread& spread);
