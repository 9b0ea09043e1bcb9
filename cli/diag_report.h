#pragma once

#include "line/sensor_line.h"
#include "modbus/frame.h"
#include "serial/lock_problem.h"
#include "serial/usb_latency.h"

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace ht2207k::cli {

// diag's arithmetic and judgement, as values: what each try came to, the response times and
// what is wrong with the line. The words are diag_text's.

enum class DiagOutcome { Ok, Timeout, Crc, Short, WrongAddress, Exception, Implausible };
constexpr std::size_t kDiagOutcomes = 7;

enum class DiagFinding {
    Echo,            // the adapter hands our own request back before the reply
    UsbLatencyTimer, // a USB adapter holds received bytes longer than 2 ms
    PortBusy,        // another program holds the port
    NoPermission,    // this user may not open the device
    Lossy,           // more than 1 % of the requests got no usable reply
    Garbage,         // bytes came that belong to no reply
    SlowTurnaround,  // answers come at or near the default timeout
};

// The default -t, which slow_turnaround measures answers against.
constexpr int kDefaultTimeoutMs = 500;

// What a run saw.
struct DiagFacts {
    int address = 1;
    int baud = 9600;
    long requests = 0;
    std::array<long, kDiagOutcomes> outcomes{};
    std::vector<std::chrono::nanoseconds> times; // of the replies that came whole
    long echoes = 0;
    long lateBytes = 0; // thrown away before a request: stray, or the rest of a garbled reply
    int timeoutMs = kDefaultTimeoutMs;               // -t: what a late reply came after
    std::vector<std::chrono::nanoseconds> lateTimes; // of the replies that came after -t
    serial::UsbLatency latency;
    std::optional<serial::LockProblem> holder; // the port held by another program
    bool noPermission = false;
    std::string group; // noPermission: the device's group, when known
};

struct HistogramBin {
    double belowMs = 0; // the bin's upper edge; 0 for the last, open one
    long count = 0;
};

struct DiagReport {
    DiagFacts facts;
    double p50Ms = 0, p95Ms = 0, p99Ms = 0, maxMs = 0; // of facts.times; 0 without any
    double lateMaxMs = 0;                              // the slowest late reply; 0 without any
    double wireMs = 0;       // request, the gap that ends it, and reply at the baud
    double turnaroundMs = 0; // p50 - wire: the sensor's and the adapter's part
    int recommendedTimeoutMs = 0;
    std::vector<HistogramBin> histogram; // up to the last bin with a reply
    std::vector<DiagFinding> findings;

    long count(DiagOutcome o) const { return facts.outcomes[static_cast<std::size_t>(o)]; }
    bool answered() const { return !facts.times.empty(); }
    long lateReplies() const { return static_cast<long>(facts.lateTimes.size()); }
    // The requests without a usable reply, late ones aside: slow_turnaround speaks for those.
    long lost() const {
        return facts.requests - count(DiagOutcome::Ok) - count(DiagOutcome::Exception) -
               lateReplies();
    }
};

// A latency timer above this holds each reply back noticeably.
constexpr int kMaxLatencyTimerMs = 2;

// What one try came to.
DiagOutcome diagOutcome(const line::Exchange& exchange);
// Whether what came after the try's timeout completes a reply to `request` (Exchange::late).
bool lateReply(const modbus::Frame& request, const line::Exchange& exchange);
// Counts one try of `request` into the facts: its outcome, its time, an echo, a late reply.
void countTry(DiagFacts& facts, const modbus::Frame& request, const line::Exchange& exchange);
// Whether the reply starts with the request itself.
bool echoed(const modbus::Frame& request, const std::vector<std::uint8_t>& reply);
// Eight request and fifteen reply bytes of ten bits at `baud`, and the 3.5 characters of
// silence after the request by which the sensor knows it has ended, in ms.
double wireMs(int baud);
DiagReport diagReport(DiagFacts facts);

} // namespace ht2207k::cli
