#pragma once

#include "line/bus_framer.h"

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace ht2207k::cli {

// What monitor heard of each address, for its summary at the end.
struct HeardAddress {
    long requests = 0;
    long replies = 0;  // replies and exceptions
    long answered = 0; // of them, those paired with a request heard before
    std::vector<line::BusClock::duration> responseTimes; // where the batches showed one
    long lost() const { return requests - answered; }
};

struct MonitorTally {
    std::map<int, HeardAddress> addresses;
    long garbage = 0;
    void add(const line::BusFrame& frame);
};

// The summary lines: one for each address heard, then the garbage when there was some:
// "address 1: 100 requests, 100 replies, 0 lost, response p50 12.01 ms, p99 16.20 ms".
std::vector<std::string> monitorSummaryLines(const MonitorTally& tally);

// A response time's share: p50 with 0.5, by the nearest rank; the times need not be sorted.
line::BusClock::duration percentile(std::vector<line::BusClock::duration> times, double share);

} // namespace ht2207k::cli
