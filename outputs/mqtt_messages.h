#pragma once

#include <string>
#include <vector>

namespace ht2207k::outputs {

// The topics and retained configs watch --mqtt publishes for one line, named by its prefix,
// the gateway's host and the line's name (--name, else the device's last path part); host
// and name as topicSafe makes them:
//   PREFIX/<host>/<line>/<address>/state         the reading as -f json gives it
//   PREFIX/<host>/<line>/<address>/availability  online or offline, retained
//   PREFIX/<host>/<line>/availability            the gateway itself; its Last Will says offline
//   homeassistant/sensor/<id>_<address>_{temperature,humidity}/config
// where <id> is ht2207k_<prefix>_<host>_<line> (see mqttLineId), so neither two hosts nor two
// prefixes ever share a topic or a retained config.

struct MqttMessage {
    std::string topic;
    std::string payload;
};

struct MqttLine {
    std::string prefix;
    std::string host; // gethostname
    std::string name; // the line's label
};

std::string mqttStateTopic(const MqttLine& line, int address);
std::string mqttAvailabilityTopic(const MqttLine& line, int address);
std::string mqttGatewayTopic(const MqttLine& line);

// The line's part of every unique_id and discovery topic: ht2207k_<prefix>_<host>_<line>
// made topic-safe, with a hash of the three as given added where that is not enough to tell
// them apart (any of them changed by topicSafe, or an '_' in the prefix or host).
std::string mqttLineId(const MqttLine& line);
// The MQTT client id: one per line and prefix on each host, so two never push each other off.
std::string mqttClientId(const MqttLine& line);

// Home Assistant asks for the configs again by saying "online" here.
inline constexpr const char* kHomeAssistantStatus = "homeassistant/status";

// The two sensor configs of one address. A sensor is available while both the gateway and
// its own availability say online; without a state for `expireAfterSeconds` it goes stale.
std::vector<MqttMessage> discoveryConfigs(const MqttLine& line, int address, int expireAfterSeconds,
                                          const std::string& version);

// Every retained topic of the line's addresses: configs, availabilities, the gateway's.
std::vector<std::string> mqttRetainedTopics(const MqttLine& line,
                                            const std::vector<int>& addresses);

// Why the prefix cannot carry the line's topics: empty, not UTF-8 or a NUL, '+' or '#', or a
// topic of it longer than MQTT's 65535 bytes (`longest` then says how long).
inline constexpr std::size_t kLongestMqttTopic = 65535; // MQTT's two-byte length
struct MqttPrefixProblem {
    enum Kind { None, Empty, NotUtf8, Wildcard, TooLong } kind = None;
    std::size_t longest = 0;
    bool ok() const { return kind == None; }
};
MqttPrefixProblem mqttPrefixProblem(const MqttLine& line, const std::vector<int>& addresses);

} // namespace ht2207k::outputs
