#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ht2207k::outputs {

// watch --mqtt: where the readings go and how the gateway names itself there.

struct MqttBroker {
    bool tls = false; // mqtts://
    std::string host;
    int port = 1883;
    std::string user; // from mqtt://user@host
};

struct MqttOptions {
    std::string url; // empty: no MQTT
    MqttBroker broker;
    std::string passwordFile;
    std::string caFile;
    std::string prefix = "ht2207k";
    std::size_t queue = 10000; // readings held while the broker is away
    int keepaliveSeconds = 60;
    bool discovery = true; // Home Assistant's configs
};

// What is wrong with a --mqtt URL; the command line words it.
enum class MqttUrlFault {
    None,
    Shape,     // not mqtt://[user@]host[:port] or mqtts://…
    Password,  // user:password@, which would show in the process list
    EmptyUser, // @host
    Port,      // not 1 to 65535
};

// mqtt://[user@]host[:port] or mqtts://…; a password in the URL is refused, as it would show
// in the process list.
std::optional<MqttBroker> parseMqttUrl(std::string_view url, MqttUrlFault& fault);

// A topic level or id made of the label: letters, digits, '-' and '_' kept, the rest '_'.
std::string topicSafe(std::string_view label);

} // namespace ht2207k::outputs
