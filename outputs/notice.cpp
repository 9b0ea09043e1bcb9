/*
 * Passes a line of text to the one process-wide sink, or to standard error, flushed at once, while
 * none is set.
 */
#include "outputs/notice.h"

#include <cstdio>

namespace ht2207k::outputs {

namespace {
NoticeSink g_sink = nullptr;
} // namespace

void setNoticeSink(NoticeSink sink) {
    g_sink = sink;
}

void notice(const std::string& text) {
    if (g_sink) {
        g_sink(text);
        return;
    }
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

} // namespace ht2207k::outputs
