#pragma once

#include "line/reply_check.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace ht2207k::line {

// What the line does, step by step, for a program that shows it (-v): the bytes each way and
// why a try ended without a reply. The program words it.
struct TraceEvent {
    enum Kind {
        Sent,         // bytes: the request
        Received,     // bytes: the reply as it came
        LateDropped,  // bytes: what came late for an earlier request, thrown away
        LateReply,    // bytes: what came for this request after its timeout (diag listens on)
        ReadFailed,   // error: the read's errno
        PortClosed,   // the port gave end of file (a pulled adapter)
        NoReply,      // timeoutMs: nothing came
        NoWholeReply, // timeoutMs: part of a reply came
        NotAReading,  // problem: a valid reply with values no sensor holds
    };
    Kind kind = Sent;
    std::vector<std::uint8_t> bytes;
    int error = 0;
    int timeoutMs = 0;
    ReadingProblem problem;

    TraceEvent() = default;
    explicit TraceEvent(Kind k, std::vector<std::uint8_t> b = {}) : kind(k), bytes(std::move(b)) {}
    static TraceEvent readFailed(int error);
    static TraceEvent timedOut(bool partly, int timeoutMs);
    static TraceEvent notAReading(const ReadingProblem& problem);
};

// Called with each event as it happens; empty for a line nobody watches.
using Trace = std::function<void(const TraceEvent&)>;

} // namespace ht2207k::line
