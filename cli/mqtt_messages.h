#pragma once

#include <string>
#include <vector>

namespace ht2207k::cli {

// The topics and retained configs watch --mqtt publishes, for a line labelled `port`:
//   PREFIX/<port>_<address>/state         the reading as -f json gives it
//   PREFIX/<port>_<address>/availability  online or offline, retained
//   PREFIX/<port>/availability            the gateway itself; its Last Will says offline
//   homeassistant/sensor/ht2207k_<port>_<address>_{temperature,humidity}/config

struct MqttMessage {
    std::string topic;
    std::string payload;
};

std::string mqttStateTopic(const std::string& prefix, const std::string& port, int address);
std::string mqttAvailabilityTopic(const std::string& prefix, const std::string& port, int address);
std::string mqttGatewayTopic(const std::string& prefix, const std::string& port);

// Home Assistant asks for the configs again by saying "online" here.
inline constexpr const char* kHomeAssistantStatus = "homeassistant/status";

// The two sensor configs of one address. A sensor is available while both the gateway and
// its own availability say online; without a state for `expireAfterSeconds` it goes stale.
std::vector<MqttMessage> discoveryConfigs(const std::string& prefix, const std::string& port,
                                          int address, int expireAfterSeconds,
                                          const std::string& version);

} // namespace ht2207k::cli
