/*
 * Keeps the running record of each sensor address on a line and decides in which cycle it is asked
 * next. lineOf() sets up one state per address; isDue() tells whether to ask it, and the outcome
 * goes to recordAnswer() or recordFailure(), which move the counters, the reading and nextCycle
 * together. The ScheduleChange they return marks only the moment a sensor is slowed or comes back.
 * markAllDown() clears the live values and leaves the counters.
 */
#include "line/address_state.h"

#include <numeric>

namespace ht2207k::line {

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
        break;
    }
    return RequestOutcome::PortError;
}

std::string_view outcomeLabel(RequestOutcome outcome) {
    // Indexed by the enum's value, so the order must follow RequestOutcome.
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
    // The buckets are cumulative: 0.03 s counts in the nine from 0.05 up, and an answer over 30 s
    // in none, only in answers and answerSeconds.
    for (std::size_t i = 0; i < kResponseBuckets.size(); ++i)
        if (took.count() <= kResponseBuckets[i])
            ++state.buckets[i];
    ++state.answers;
    state.answerSeconds += took.count();
    state.up = true;
    state.lastSuccess = when;
    state.reading = reading;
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
    // A port error is counted and takes the sensor down, but the run of silent cycles neither
    // grows nor restarts.
    if (error == ReplyError::LineError) {
        state.nextCycle = cycle + 1;
        return ScheduleChange::None;
    }
    ++state.silentCycles;
    // True only on the failure that reaches the limit: failures in cycles 0, 1 and 2 slow the
    // sensor at 2, so it is next asked in cycle 12.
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

} // namespace ht2207k::line
