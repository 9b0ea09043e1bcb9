/*
 * Builds the trace events that carry a detail other than bytes; each factory sets the kind and the
 * one field belonging to it.
 */
#include "line/line_trace.h"

namespace ht2207k::line {

TraceEvent TraceEvent::readFailed(int error) {
    TraceEvent event(ReadFailed);
    event.error = error;
    return event;
}

TraceEvent TraceEvent::timedOut(bool partly, int timeoutMs) {
    TraceEvent event(partly ? NoWholeReply : NoReply);
    event.timeoutMs = timeoutMs;
    return event;
}

TraceEvent TraceEvent::notAReading(const ReadingProblem& problem) {
    TraceEvent event(NotAReading);
    event.problem = problem;
    return event;
}

} // namespace ht2207k::line
