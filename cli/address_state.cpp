/*
 * Keeps the polling state of each sensor address on a line: outcome counts, response times, the
 * latest reading and the cycle in which it is next due. A poll ends in recordAnswer or
 * recordFailure, which update the counts and set nextCycle, and isDue compares that with the
 * current cycle. Both return a ScheduleChange only when an address enters or leaves the slowed
 * schedule, so a caller can tell the transition from the steady state. summaryLines turns the same
 * counts into text.
 */
#include "cli/address_state.h"

#include <numeric>

namespace ht2207k::cli {

using namespace modbus;

RequestOutcome outcomeOf(ReplyError error) {
    switch (error) {
    case ReplyError::None:
        return RequestOutcome::Ok;
    case ReplyError::Timeout:
        return RequestOutcome::Timeout;
    case ReplyError::BadCrc:
        return RequestOutcome::Crc;
    case ReplyError::BadAddress:
        return RequestOutcome::WrongAddress;
    case ReplyError::Exception:
        return RequestOutcome::Exception;
    case ReplyError::BadFunction:
    case ReplyError::BadLength:
    case ReplyError::Implausible:
        return RequestOutcome::BadReply;
    case ReplyError::LineError:
        // A line error leaves the switch and shares the final return, which also gives a value
        // outside the enumeration a defined outcome.
        break;
    }
    return RequestOutcome::PortError;
}

std::string_view outcomeLabel(RequestOutcome outcome) {
    // Indexed by the enumerator's value, so the strings must stay in the order of RequestOutcome.
    // One string too few would still compile and leave an empty label at the end.
    static constexpr std::array<std::string_view, kRequestOutcomes> labels = {
        "ok", "timeout", "crc", "wrong_address", "exception", "bad_reply", "port_error"};
    return labels[static_cast<std::size_t>(outcome)];
}

long AddressState::total() const {
    return std::accumulate(requests.begin(), requests.end(), 0L);
}

bool isDue(const AddressState& state, long cycle) {
    return cycle >= state.nextCycle;
}

ScheduleChange recordAnswer(AddressState& state, long cycle, const SensorReading& reading,
                            std::chrono::duration<double> took,
                            std::chrono::system_clock::time_point when) {
    ++state.requests[static_cast<std::size_t>(RequestOutcome::Ok)];
    // The buckets are cumulative: an answer counts in each one whose bound it does not exceed.
    // With bounds of 0.1, 0.5 and 1 second, an answer after 0.3 would raise the last two.
    for (std::size_t i = 0; i < kResponseBuckets.size(); ++i)
        if (took.count() <= kResponseBuckets[i])
            ++state.buckets[i];
    ++state.answers;
    state.answerSeconds += took.count();
    state.up = true;
    state.lastSuccess = when;
    state.reading = reading;
    // Read before the flag is cleared below, or the return to the normal schedule could not be
    // reported.
    const bool wasSlowed = state.slowed;
    state.silentCycles = 0;
    state.slowed = false;
    state.nextCycle = cycle + 1;
    return wasSlowed ? ScheduleChange::Back : ScheduleChange::None;
}

ScheduleChange recordFailure(AddressState& state, long cycle, ReplyError error) {
    ++state.requests[static_cast<std::size_t>(outcomeOf(error))];
    state.up = false;
    state.reading.reset();
    // A port error says nothing about the sensor, so silentCycles and slowed stay as they are and
    // the address is due again in the next cycle, even if slowed.
    if (error == ReplyError::LineError) {
        state.nextCycle = cycle + 1;
        return ScheduleChange::None;
    }
    // Garbled and exception replies count here as well as timeouts. Only the failure that reaches
    // kSilentCycles returns Slowed; later ones find slowed set, return None and keep the wait of
    // kSilentEvery cycles until an answer resets both fields.
    ++state.silentCycles;
    const bool slowNow = !state.slowed && state.silentCycles >= kSilentCycles;
    state.slowed = state.slowed || slowNow;
    state.nextCycle = cycle + (state.slowed ? kSilentEvery : 1);
    return slowNow ? ScheduleChange::Slowed : ScheduleChange::None;
}

LineStatus lineOf(std::string port, const std::vector<int>& addresses) {
    LineStatus line;
    line.port = std::move(port);
    for (const int a : addresses) {
        AddressState state;
        state.address = a;
        line.addresses.push_back(state);
    }
    return line;
}

void markAllDown(LineStatus& line) {
    for (AddressState& a : line.addresses) {
        a.up = false;
        a.reading.reset();
    }
}

std::string counted(long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

namespace {

std::string countsText(long requests, long answered, long timeouts, long bad, long portErrors) {
    std::string text = counted(requests, "request", "requests") + ", " + std::to_string(answered) +
                       " answered, " + counted(timeouts, "timeout", "timeouts") + ", " +
                       counted(bad, "bad reply", "bad replies");
    if (portErrors > 0)
        text += ", " + counted(portErrors, "port error", "port errors");
    return text;
}

std::string countsText(const AddressState& a) {
    // Four outcomes are merged into one figure, so the parts still add up to the total: 7 ok, 1
    // timeout, 1 crc and 1 exception read as 10 requests, 7 answered, 1 timeout, 2 bad replies.
    const long bad = a.count(RequestOutcome::Crc) + a.count(RequestOutcome::WrongAddress) +
                     a.count(RequestOutcome::Exception) + a.count(RequestOutcome::BadReply);
    return countsText(a.total(), a.count(RequestOutcome::Ok), a.count(RequestOutcome::Timeout), bad,
                      a.count(RequestOutcome::PortError));
}

} // namespace

std::vector<std::string> summaryLines(const LineStatus& line) {
    AddressState all;
    long mqttDropped = 0;
    for (const AddressState& a : line.addresses) {
        for (std::size_t i = 0; i < kRequestOutcomes; ++i)
            all.requests[i] += a.requests[i];
        mqttDropped += a.mqttDropped;
    }
    std::string first = "watch: " + countsText(all);
    if (line.lateCycles > 0)
        first += ", " + std::to_string(line.lateCycles) + " of " + std::to_string(line.cycles) +
                 " cycles late";
    if (mqttDropped > 0)
        first +=
            ", " + counted(mqttDropped, "reading", "readings") + " dropped from the MQTT queue";
    std::vector<std::string> lines{first};
    // With a single address its own line would only repeat the totals.
    if (line.addresses.size() > 1)
        for (const AddressState& a : line.addresses)
            lines.push_back(
                "watch: address " + std::to_string(a.address) + ": " + countsText(a) +
                (a.slowed ? " (asked every " + std::to_string(kSilentEvery) + "th cycle)" : ""));
    return lines;
}

} // namespace ht2207k::cli
