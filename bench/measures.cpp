/*
 * Turns clock readings, process statistics and latency samples into the plain numbers a benchmark
 * prints. The CPU readings accumulate from the start of the process, so a caller takes one before
 * and one after a stretch of work and subtracts.
 */
#include "measures.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

double micros(BenchClock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

Spread spreadOf(std::vector<double> samples) {
    Spread s;
    s.count = samples.size();
    // Without samples the zeros stand; front() and size() - 1 below need at least one element.
    if (samples.empty())
        return s;
    std::sort(samples.begin(), samples.end());
    const auto at = [&samples](double q) {
        // Picks a sample by rank, without interpolation: of 50 samples p99 takes index 49 (49.5
        // truncated), the largest, and the median index 25.
        return samples[std::min(samples.size() - 1, static_cast<std::size_t>(q * samples.size()))];
    };
    s.min = samples.front();
    s.median = at(0.5);
    s.p99 = at(0.99);
    return s;
}

namespace {

BenchClock::duration durationOf(const timeval& t) {
    return std::chrono::duration_cast<BenchClock::duration>(std::chrono::seconds(t.tv_sec) +
                                                            std::chrono::microseconds(t.tv_usec));
}

rusage usageSelf() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u;
}

} // namespace

BenchClock::duration cpuTimeSelf() {
    const rusage u = usageSelf();
    return durationOf(u.ru_utime) + durationOf(u.ru_stime);
}

BenchClock::duration systemTimeSelf() {
    return durationOf(usageSelf().ru_stime);
}

long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    if (!(statm >> size >> resident))
        return -1;
    // statm counts in pages: with 4096-byte pages, 1000 resident pages give 4000 KiB.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

double wireMicros(int requestBytes, int replyBytes, int baud) {
    constexpr double kBitsPerCharacter = 10; // start, eight data bits, stop
    // 8 bytes out and 15 back at 9600 baud are 230 bits, about 23958 us.
    return (requestBytes + replyBytes) * kBitsPerCharacter * 1e6 / baud;
}

void report(const std::string& key, double value) {
    std::printf("%s %.3f\n", key.c_str(), value);
}

void report(const std::string& key, const Spread& spread) {
    report(key + ".count", static_cast<double>(spread.count));
    report(key + ".min", spread.min);
    report(key + ".median", spread.median);
    report(key + ".p99", spread.p99);
}
