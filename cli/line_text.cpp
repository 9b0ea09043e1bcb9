#include "cli/line_text.h"

#include "modbus/frame.h"
#include "modbus/hex_text.h"
#include "modbus/hundredths_text.h"
#include "serial/net_address.h"

#include <cstdio>
#include <cstring>

namespace ht2207k::cli {

using namespace line;
using serial::isNetworkPort;
using namespace modbus;

namespace {

const char* exceptionMeaning(std::uint8_t code) {
    // Modbus application protocol, 7: the exception codes.
    switch (code) {
    case kIllegalFunction:
        return "illegal function: the sensor does not know this request";
    case kIllegalDataAddress:
        return "illegal data address: the sensor has no such register";
    case kIllegalDataValue:
        return "illegal data value: the sensor refused the value";
    case 0x04:
        return "slave device failure";
    case 0x05:
        return "acknowledge: busy with a long operation";
    case 0x06:
        return "slave device busy";
    case 0x08:
        return "memory parity error";
    case 0x0A:
        return "gateway path unavailable";
    case 0x0B:
        return "gateway target device failed to respond";
    }
    return "not a standard exception code";
}

std::string countsText(long requests, long answered, long timeouts, long bad, long portErrors) {
    std::string text = counted(requests, "request", "requests") + ", " + std::to_string(answered) +
                       " answered, " + counted(timeouts, "timeout", "timeouts") + ", " +
                       counted(bad, "bad reply", "bad replies");
    if (portErrors > 0)
        text += ", " + counted(portErrors, "port error", "port errors");
    return text;
}

std::string countsText(const AddressState& a) {
    const long bad = a.count(RequestOutcome::Crc) + a.count(RequestOutcome::WrongAddress) +
                     a.count(RequestOutcome::Exception) + a.count(RequestOutcome::BadReply);
    return countsText(a.total(), a.count(RequestOutcome::Ok), a.count(RequestOutcome::Timeout), bad,
                      a.count(RequestOutcome::PortError));
}

} // namespace

std::string describeReplyError(ReplyError error, std::uint8_t exceptionCode) {
    switch (error) {
    case ReplyError::None:
        return "valid reply";
    case ReplyError::Timeout:
        return "timeout";
    case ReplyError::BadCrc:
        return "CRC error";
    case ReplyError::BadAddress:
        return "reply from another address";
    case ReplyError::BadFunction:
        return "reply with the wrong function code";
    case ReplyError::BadLength:
        return "reply of the wrong length or content";
    case ReplyError::Exception:
        return "exception " + FormatHex(exceptionCode) + " (" + exceptionMeaning(exceptionCode) +
               ")";
    case ReplyError::LineError:
        return "the port failed";
    case ReplyError::Implausible:
        return "a reply with values no HT2207K holds (another master on the line?)";
    }
    return "unknown error";
}

std::string failureMessage(const Outcome& outcome, const SensorLine& line, int address) {
    const std::string where = "address " + std::to_string(address) + " at " +
                              std::to_string(line.baud()) + " baud on " + line.device();
    const std::string reason = describeReplyError(outcome.error, outcome.exceptionCode);
    if (outcome.error == ReplyError::Exception)
        return "the sensor at " + where + " refused the request: " + reason;
    if (outcome.error == ReplyError::LineError && isNetworkPort(line.device()))
        return "the connection to " + line.device() + " was lost while talking to address " +
               std::to_string(address) + ": check the serial server and the network";
    if (outcome.error == ReplyError::LineError)
        return "the port " + line.device() + " failed while talking to address " +
               std::to_string(address) + ": check that the adapter is still plugged in";
    const std::string tries =
        outcome.tries == 1 ? "1 try" : std::to_string(outcome.tries) + " tries";
    return "no valid reply from " + where + " (" + reason + ", " + tries + " of " +
           std::to_string(line.timeoutMs()) +
           " ms): check the A/B wiring (try swapping A and B), the baud rate (-b), the "
           "address (-a), or run `ht2207k-cli find`";
}

std::string lostPtyText(const std::string& device, const std::string& pty) {
    return device + " leads to " + pty +
           " again, a terminal that may be another program's now: waiting for the line to be "
           "made anew";
}

std::string counted(long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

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
    if (line.addresses.size() > 1)
        for (const AddressState& a : line.addresses)
            lines.push_back(
                "watch: address " + std::to_string(a.address) + ": " + countsText(a) +
                (a.slowed ? " (asked every " + std::to_string(kSilentEvery) + "th cycle)" : ""));
    return lines;
}

std::string readingProblemText(const ReadingProblem& problem) {
    const auto outside = [&](const std::string& what, const char* unit) {
        return what + " " + hundredthsText(problem.value) + unit + " is outside " +
               hundredthsText(problem.low) + " to " + hundredthsText(problem.high) + unit;
    };
    switch (problem.kind) {
    case ReadingProblem::None:
        return {};
    case ReadingProblem::TemperatureOffset:
        return outside("the temperature offset", " °C");
    case ReadingProblem::HumidityOffset:
        return outside("the humidity offset", " %RH");
    case ReadingProblem::Baud:
        return "the baud register " + std::to_string(problem.value) +
               " is not 2400, 4800, 9600 or 19200";
    case ReadingProblem::Temperature:
        return outside("the temperature", " °C");
    case ReadingProblem::Humidity:
        return outside("the humidity", " %RH");
    }
    return {};
}

std::string traceText(const TraceEvent& event) {
    switch (event.kind) {
    case TraceEvent::Sent:
        return "->" + receivedText(event.bytes);
    case TraceEvent::Received:
        return "<-" + receivedText(event.bytes);
    case TraceEvent::LateDropped:
        return "<- late, dropped: " + receivedText(event.bytes);
    case TraceEvent::LateReply:
        return "<- after the timeout:" + receivedText(event.bytes);
    case TraceEvent::ReadFailed:
        return std::string("<- ") + std::strerror(event.error);
    case TraceEvent::PortClosed:
        return "<- the port closed";
    case TraceEvent::NoReply:
        return "<- no reply within " + std::to_string(event.timeoutMs) + " ms";
    case TraceEvent::NoWholeReply:
        return "<- no whole reply within " + std::to_string(event.timeoutMs) + " ms";
    case TraceEvent::NotAReading:
        return "<- not a reading of the sensor: " + readingProblemText(event.problem);
    }
    return {};
}

void printTrace(const TraceEvent& event) {
    std::fprintf(stderr, "%s\n", traceText(event).c_str());
}
} // namespace ht2207k::cli
