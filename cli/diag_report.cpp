#include "cli/diag_report.h"

#include "line/nearest_rank.h"
#include "line/sensor_client.h"

#include <algorithm>
#include <cmath>

namespace ht2207k::cli {

using namespace line;

namespace {

constexpr double kBitsPerByte = 10;
constexpr double kExchangeBytes = 8 + 15; // a read request and its reply
// The sensor knows the request has ended after 3.5 characters of silence; a fixed 1.75 ms above
// 19200 baud, as Modbus RTU has it.
constexpr double kGapCharacters = 3.5;
constexpr double kFastGapMs = 1.75;
constexpr double kLossyShare = 0.01;
// Answers this near the default timeout are a timeout's worth of bad luck away from one.
constexpr double kSlowShare = 0.8;
constexpr double kTimeoutMarginMs = 20;
constexpr int kMinTimeoutMs = 10, kMaxTimeoutMs = 10000;
constexpr double kBinEdgesMs[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000};

double ms(std::chrono::nanoseconds t) {
    return std::chrono::duration<double, std::milli>(t).count();
}

double percentile(const std::vector<std::chrono::nanoseconds>& sorted, double p) {
    return ms(nearestRank(sorted, p / 100));
}

std::vector<HistogramBin> histogramOf(const std::vector<std::chrono::nanoseconds>& times) {
    std::vector<HistogramBin> bins;
    for (const double edge : kBinEdgesMs)
        bins.push_back({edge, 0});
    bins.push_back({0, 0});
    for (const auto t : times) {
        const double* edge =
            std::upper_bound(std::begin(kBinEdgesMs), std::end(kBinEdgesMs), ms(t));
        ++bins[std::size_t(edge - std::begin(kBinEdgesMs))].count;
    }
    while (!bins.empty() && bins.back().count == 0)
        bins.pop_back();
    return bins;
}

// Three times the slow end of the answers, and room for the slowest late one.
int recommendedTimeout(double p99Ms, double wire, double lateMaxMs) {
    const double wanted = std::max(
        {3 * p99Ms, wire + kTimeoutMarginMs, lateMaxMs > 0 ? lateMaxMs + kTimeoutMarginMs : 0.0});
    const int rounded = static_cast<int>(std::ceil(wanted / 10)) * 10;
    return std::clamp(rounded, kMinTimeoutMs, kMaxTimeoutMs);
}

} // namespace

DiagOutcome diagOutcome(const Exchange& exchange) {
    switch (exchange.error) {
    case ReplyError::None:
        return readingProblem(readingIn(exchange.reply)).kind == ReadingProblem::None
                   ? DiagOutcome::Ok
                   : DiagOutcome::Implausible;
    case ReplyError::Timeout:
        // Part of a reply and then nothing: cut short, not silence.
        return exchange.reply.empty() ? DiagOutcome::Timeout : DiagOutcome::Short;
    case ReplyError::BadAddress:
        return DiagOutcome::WrongAddress;
    case ReplyError::Exception:
        return DiagOutcome::Exception;
    case ReplyError::Implausible:
        return DiagOutcome::Implausible;
    case ReplyError::BadCrc:
    case ReplyError::BadFunction:
    case ReplyError::BadLength:
    case ReplyError::LineError:
        break;
    }
    return DiagOutcome::Crc; // a garbled frame, whichever check caught it
}

bool lateReply(const modbus::Frame& request, const Exchange& exchange) {
    if (exchange.late.empty())
        return false;
    std::vector<std::uint8_t> whole = exchange.reply;
    whole.insert(whole.end(), exchange.late.begin(), exchange.late.end());
    std::uint8_t code = 0;
    const ReplyError error = checkReply(request, whole, false, code);
    return error == ReplyError::None || error == ReplyError::Exception;
}

void countTry(DiagFacts& facts, const modbus::Frame& request, const Exchange& exchange) {
    ++facts.requests;
    const DiagOutcome outcome = diagOutcome(exchange);
    ++facts.outcomes[static_cast<std::size_t>(outcome)];
    if (outcome == DiagOutcome::Ok || outcome == DiagOutcome::Exception ||
        outcome == DiagOutcome::Implausible)
        facts.times.push_back(exchange.took);
    if (echoed(request, exchange.reply))
        ++facts.echoes;
    // Still a timeout: the reply came too late for the program that asked.
    if (lateReply(request, exchange))
        facts.lateTimes.push_back(exchange.lateTook);
    else
        facts.lateBytes += static_cast<long>(exchange.late.size());
}

bool echoed(const modbus::Frame& request, const std::vector<std::uint8_t>& reply) {
    // A read request read as a reply frames as its first five bytes (its byte count is 0).
    constexpr std::size_t kSeen = 5;
    return reply.size() >= kSeen &&
           std::equal(reply.begin(), reply.begin() + kSeen, request.begin());
}

double wireMs(int baud) {
    const double characterMs = kBitsPerByte * 1000 / std::max(baud, 1);
    return kExchangeBytes * characterMs +
           (baud > 19200 ? kFastGapMs : kGapCharacters * characterMs);
}

DiagReport diagReport(DiagFacts facts) {
    DiagReport r;
    r.facts = std::move(facts);
    std::vector<std::chrono::nanoseconds> sorted = r.facts.times;
    std::ranges::sort(sorted);
    r.wireMs = wireMs(r.facts.baud);
    if (!sorted.empty()) {
        r.p50Ms = percentile(sorted, 50);
        r.p95Ms = percentile(sorted, 95);
        r.p99Ms = percentile(sorted, 99);
        r.maxMs = ms(sorted.back());
        r.turnaroundMs = r.p50Ms - r.wireMs;
    }
    if (!r.facts.lateTimes.empty())
        r.lateMaxMs = ms(*std::ranges::max_element(r.facts.lateTimes));
    r.recommendedTimeoutMs = recommendedTimeout(r.p99Ms, r.wireMs, r.lateMaxMs);
    r.histogram = histogramOf(sorted);

    std::vector<DiagFinding>& f = r.findings;
    if (r.facts.holder)
        f.push_back(DiagFinding::PortBusy);
    if (r.facts.noPermission)
        f.push_back(DiagFinding::NoPermission);
    if (r.facts.latency.known && r.facts.latency.ms > kMaxLatencyTimerMs)
        f.push_back(DiagFinding::UsbLatencyTimer);
    if (r.facts.echoes > 0)
        f.push_back(DiagFinding::Echo);
    if (r.facts.requests > 0 && double(r.lost()) > kLossyShare * double(r.facts.requests))
        f.push_back(DiagFinding::Lossy);
    if (r.facts.lateBytes > 0)
        f.push_back(DiagFinding::Garbage);
    if ((r.answered() && r.maxMs >= kSlowShare * kDefaultTimeoutMs) || r.lateReplies() > 0)
        f.push_back(DiagFinding::SlowTurnaround);
    return r;
}

} // namespace ht2207k::cli
