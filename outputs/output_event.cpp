/*
 * Keeps one process-wide event sink; while it is null, events are dropped without a trace.
 */
#include "outputs/output_event.h"

namespace ht2207k::outputs {

namespace {
EventSink g_sink = nullptr;
} // namespace

void setEventSink(EventSink sink) {
    g_sink = sink;
}

void notice(const OutputEvent& event) {
    if (g_sink)
        g_sink(event);
}

} // namespace ht2207k::outputs
