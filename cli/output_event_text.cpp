#include "cli/output_event_text.h"

#include "outputs/json_text.h"
#include "outputs/utf8_text.h"

#include <mosquitto.h>

#include <cstring>
#include <netdb.h>

namespace ht2207k::cli {

using outputs::LinkCause;
using outputs::OutputEvent;

namespace {

// "15" or "1.5" seconds, to the tenth.
std::string secondsText(std::chrono::milliseconds time) {
    const auto ms = time.count();
    std::string text = std::to_string(ms / 1000);
    if (const auto tenths = ms % 1000 / 100; tenths != 0)
        text += "." + std::to_string(tenths);
    return text;
}

} // namespace

std::string linkCauseText(const LinkCause& cause) {
    switch (cause.kind) {
    case LinkCause::None:
        return {};
    case LinkCause::NoEventFd:
        return std::string("cannot make an event descriptor: ") + std::strerror(cause.error);
    case LinkCause::NoClient:
        return "libmosquitto cannot make a client";
    case LinkCause::UserRefused:
        return "libmosquitto refuses the user name";
    case LinkCause::CaCertificates:
        return std::string("cannot use the CA certificates: ") + mosquitto_strerror(cause.code);
    case LinkCause::System:
        return std::strerror(cause.error);
    case LinkCause::NoAnswer:
        return "no answer within " + std::to_string(cause.time.count() / 1000) + " s";
    case LinkCause::Unresolved:
        return "cannot resolve " + cause.host + ": " + gai_strerror(cause.code);
    case LinkCause::NoAddressAnswers:
        return "no address of " + cause.host + " takes the connection";
    case LinkCause::Mosquitto:
        return mosquitto_strerror(cause.code);
    case LinkCause::Keepalive:
        return "did not answer the keepalive";
    case LinkCause::NoConnack:
        return "accepted the connection but did not answer it within " +
               std::to_string(cause.time.count() / 1000) + " s";
    case LinkCause::Silent:
        return "sent nothing for " + secondsText(cause.time) +
               " s, 1.5 keepalives; the connection is taken as lost";
    }
    return {};
}

std::string outputEventText(const OutputEvent& event) {
    switch (event.kind) {
    case OutputEvent::BrokerConnected:
        return "mqtt: connected to " + event.subject;
    case OutputEvent::BrokerRefuses:
        return "mqtt: " + event.subject +
               " refuses the connection: " + mosquitto_connack_string(event.code);
    case OutputEvent::AddressRefuses:
        return "mqtt: " + event.subject + ": " + event.address + ": " + linkCauseText(event.cause);
    case OutputEvent::TryFailed:
        return "mqtt: " + event.subject + ": " + linkCauseText(event.cause) +
               "; trying again, after " + std::to_string(event.after.count()) + " s up to every " +
               std::to_string(event.longest.count()) + " s";
    case OutputEvent::ReadingsFileLost:
        return "cannot write to " + event.subject + ": " + std::strerror(event.error) +
               "; the readings still go to standard output";
    case OutputEvent::InfluxTagReplaced:
        return "the port's name " + outputs::jsonText(outputs::validUtf8(event.subject)) +
               " has control characters or bytes that are not UTF-8, which no influx tag "
               "carries; its port tag has U+FFFD for them";
    case OutputEvent::StandardOutputLost:
        return std::string("cannot write to standard output: ") + std::strerror(event.error);
    }
    return {};
}

} // namespace ht2207k::cli
