/*
 * Builds the sensor's requests and carries each through its tries. An attempt goes through the
 * line's exchange, then a check of the decoded values, and only then is it decided whether to try
 * again; the outcome keeps the last attempt's error and reply.
 */
#include "line/sensor_client.h"

#include <array>

namespace ht2207k::line {

using namespace modbus;

Frame readFrame(int address) {
    return buildFrame(static_cast<std::uint8_t>(address), kFnReadHolding, kRegTemperature,
                      kReadingRegisterCount);
}

Frame probeFrame() {
    return buildFrame(kProbeStation, kFnReadHolding, kProbeRegister, kProbeCount);
}

Frame writeFrame(int address, std::uint16_t reg, std::uint16_t value) {
    return buildFrame(static_cast<std::uint8_t>(address), kFnWriteSingle, reg, value);
}

namespace {

// A reading's reply whose values the sensor cannot hold is a bad reply: on a line shared with
// another master it is the answer to someone else's request.
void checkReading(const Frame& request, Exchange& exchange, const SensorLine& line) {
    // Only a request identical to readFrame for its station is checked; other replies are not laid
    // out as a reading.
    if (exchange.error != ReplyError::None || request != readFrame(request[0]))
        return;
    const ReadingProblem problem = readingProblem(readingIn(exchange.reply));
    if (problem.kind == ReadingProblem::None)
        return;
    exchange.error = ReplyError::Implausible;
    line.trace(TraceEvent::notAReading(problem));
}

} // namespace

Outcome ask(SensorLine& line, const Frame& request, int retries, bool anyAddress) {
    Outcome outcome;
    for (int attempt = 0; attempt <= retries; ++attempt) {
        Exchange exchange = line.exchange(request, anyAddress);
        checkReading(request, exchange, line);
        outcome.error = exchange.error;
        outcome.exceptionCode = exchange.exceptionCode;
        outcome.reply = std::move(exchange.reply);
        outcome.tries = attempt + 1;
        // Stays true once a try went out, even if the last one was stopped before sending.
        outcome.sent = outcome.sent || exchange.sent;
        outcome.stopped = exchange.stopped;
        if (outcome.stopped || !worthRetrying(outcome.error))
            break;
    }
    return outcome;
}

SensorReading readingIn(const std::vector<std::uint8_t>& reply) {
    std::array<std::uint16_t, kReadingRegisterCount> registers{};
    // Each register is two bytes, high first, from byte 3: 01 02 gives 258. A reply that is too
    // short leaves the remaining registers zero.
    for (std::size_t i = 0; i < registers.size() && 4 + 2 * i < reply.size(); ++i)
        registers[i] = static_cast<std::uint16_t>((reply[3 + 2 * i] << 8) | reply[4 + 2 * i]);
    return decodeReading(registers);
}

} // namespace ht2207k::line
