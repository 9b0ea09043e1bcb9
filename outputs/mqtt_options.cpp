/*
 * Reads a broker URL into its parts and turns free labels into topic levels. The parser peels the
 * text from the outside in: scheme, one closing slash, user, then host and port. The first fault
 * found ends it, leaving the reason in `fault` and returning no broker.
 */
#include "outputs/mqtt_options.h"

#include <charconv>

namespace ht2207k::outputs {

std::optional<MqttBroker> parseMqttUrl(std::string_view url, MqttUrlFault& fault) {
    const auto refuse = [&](MqttUrlFault why) {
        fault = why;
        return std::nullopt;
    };
    fault = MqttUrlFault::None;
    MqttBroker broker;
    std::string_view rest = url;
    if (rest.starts_with("mqtt://")) {
        rest.remove_prefix(7);
    } else if (rest.starts_with("mqtts://")) {
        rest.remove_prefix(8);
        broker.tls = true;
        broker.port = 8883;
    } else {
        return refuse(MqttUrlFault::Shape);
    }
    if (!rest.empty() && rest.back() == '/')
        rest.remove_suffix(1);
    // The last '@' divides, so "a@b@host" has the user "a@b".
    if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) {
        broker.user = rest.substr(0, at);
        rest.remove_prefix(at + 1);
        if (broker.user.find(':') != std::string::npos)
            return refuse(MqttUrlFault::Password);
        if (broker.user.empty())
            return refuse(MqttUrlFault::EmptyUser);
    }
    // [::1]:1883 keeps the colons of an IPv6 address inside the brackets.
    std::string_view host = rest;
    std::string_view port;
    if (rest.starts_with('[')) {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos)
            return refuse(MqttUrlFault::Shape);
        // For "[::1]:1883" the bracket closes at 4, so the host is "::1" and the port starts at 6.
        host = rest.substr(1, close - 1);
        if (close + 1 < rest.size()) {
            if (rest[close + 1] != ':')
                return refuse(MqttUrlFault::Shape);
            port = rest.substr(close + 2);
        }
    } else if (const std::size_t colon = rest.find(':'); colon != std::string_view::npos) {
        host = rest.substr(0, colon);
        port = rest.substr(colon + 1);
    }
    if (host.empty() || host.find('/') != std::string_view::npos)
        return refuse(MqttUrlFault::Shape);
    broker.host = host;
    // A bare closing colon, as in "host:", is sent through the parse to fail there instead of
    // quietly taking the default port.
    if (!port.empty() || rest.ends_with(':')) {
        int value = 0;
        const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        // The end test refuses trailing text such as "1883x".
        if (ec != std::errc{} || end != port.data() + port.size() || value < 1 || value > 65535)
            return refuse(MqttUrlFault::Port);
        broker.port = value;
    }
    return broker;
}

// Works byte by byte, so a two-byte UTF-8 letter becomes "__". Different labels can meet ("a/b"
// and "a b" both give "a_b"), so a caller needing unique ids must add something more.
std::string topicSafe(std::string_view label) {
    std::string out;
    for (const char c : label) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '_';
        out += keep ? c : '_';
    }
    return out;
}

} // namespace ht2207k::outputs
