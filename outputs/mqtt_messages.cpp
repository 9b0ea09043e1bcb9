/*
 * Builds the MQTT topics, ids and Home Assistant configs of one line as plain strings; sending
 * them is left to the caller. The state and availability topics share one stem, and the configs
 * name their topics through the same functions the publisher calls, so the two sides agree. The
 * list of retained topics is taken from the generated configs, and the prefix check measures that
 * list plus the state topics, so a longer topic made by these functions is measured without a
 * second formula.
 */
#include "outputs/mqtt_messages.h"

#include "outputs/utf8_text.h"

#include "outputs/json_text.h"
#include "outputs/mqtt_options.h"
#include "schema/log_schema.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace ht2207k::outputs {

namespace {

// The prefix goes in as given, so a '/' in it makes further levels, while topicSafe keeps the host
// and name to one level each.
std::string sensorLevel(const MqttLine& line, int address) {
    return line.prefix + "/" + topicSafe(line.host) + "/" + topicSafe(line.name) + "/" +
           std::to_string(address);
}

// FNV-1a, 32 bits: the same on every host and build, unlike std::hash.
std::string hashOf(const MqttLine& line) {
    std::uint32_t h = 2166136261u;
    for (const std::string* part : {&line.prefix, &line.host, &line.name}) {
        // The NUL ends each part, so "ab" + "c" and "a" + "bc" hash differently.
        for (const unsigned char c : *part + '\0')
            h = (h ^ c) * 16777619u;
    }
    // Eight hex digits, zero-padded, and the closing NUL.
    char text[9];
    std::snprintf(text, sizeof text, "%08x", h);
    return text;
}

// Whether the ids made of the three can be told apart without the hash: ht2207k_P_H_N_…
// splits at the first two '_' when the prefix and host have none.
bool plainParts(const MqttLine& line) {
    // The name may hold '_', as it comes last of the three.
    return topicSafe(line.prefix) == line.prefix && topicSafe(line.host) == line.host &&
           topicSafe(line.name) == line.name && line.prefix.find('_') == std::string::npos &&
           line.host.find('_') == std::string::npos;
}

} // namespace

std::string mqttStateTopic(const MqttLine& line, int address) {
    return sensorLevel(line, address) + "/state";
}

std::string mqttAvailabilityTopic(const MqttLine& line, int address) {
    return sensorLevel(line, address) + "/availability";
}

// One level shorter than an address's availability: it speaks for the whole line and serves as the
// link's Last Will topic.
std::string mqttGatewayTopic(const MqttLine& line) {
    return line.prefix + "/" + topicSafe(line.host) + "/" + topicSafe(line.name) + "/availability";
}

std::string mqttLineId(const MqttLine& line) {
    std::string id = "ht2207k_" + topicSafe(line.prefix) + "_" + topicSafe(line.host) + "_" +
                     topicSafe(line.name);
    // Prefix "a_b" with host "c" and prefix "a" with host "b_c" both give ht2207k_a_b_c_…; the
    // hash tells them apart.
    if (!plainParts(line))
        id += "_" + hashOf(line);
    return id;
}

// The hash is always added here, because the readable part leaves the prefix out and two prefixes
// on one host would otherwise get the same id.
std::string mqttClientId(const MqttLine& line) {
    return "ht2207k-" + topicSafe(line.host) + "-" + topicSafe(line.name) + "-" + hashOf(line);
}

std::vector<MqttMessage> discoveryConfigs(const MqttLine& line, int address, int expireAfterSeconds,
                                          const std::string& version) {
    using Json = nlohmann::ordered_json;
    struct Quantity {
        const char* name;
        const char* key;
        const char* deviceClass;
        const char* unit; // Home Assistant's, which knows no %RH
        // The reading's JSON key, which the value template looks up in the state payload.
        std::string_view field;
    };
    static constexpr Quantity quantities[] = {
        {"Temperature", "temperature", "temperature", "°C", schema::kTemperature},
        {"Humidity", "humidity", "humidity", "%", schema::kHumidity},
    };
    // Both sensors carry this id as their device identifier, so Home Assistant shows them as one
    // device.
    const std::string id = mqttLineId(line) + "_" + std::to_string(address);
    // Name and host appear here without topicSafe and may hold any bytes, but JSON text has to be
    // UTF-8.
    const Json device = {
        {"identifiers", Json::array({id})},
        {"name", validUtf8("HT2207K " + line.name + " address " + std::to_string(address) + " on " +
                           line.host)},
        {"model", "HT2207K"},
        {"sw_version", validUtf8(version)},
    };
    std::vector<MqttMessage> configs;
    for (const Quantity& q : quantities) {
        const std::string uniqueId = id + "_" + q.key;
        const Json config = {
            {"name", q.name},
            {"unique_id", uniqueId},
            {"object_id", uniqueId},
            {"state_topic", mqttStateTopic(line, address)},
            {"value_template", "{{ value_json." + std::string(q.field) + " }}"},
            {"device_class", q.deviceClass},
            {"unit_of_measurement", q.unit},
            {"state_class", "measurement"},
            {"expire_after", expireAfterSeconds},
            {"availability", Json::array({Json{{"topic", mqttGatewayTopic(line)}},
                                          Json{{"topic", mqttAvailabilityTopic(line, address)}}})},
            {"availability_mode", "all"},
            {"device", device},
        };
        // uniqueId is topic-safe, so it fills exactly one level of the discovery topic.
        configs.push_back({"homeassistant/sensor/" + uniqueId + "/config", jsonText(config)});
    }
    return configs;
}

// State topics are left out, as readings are published without the retain flag.
std::vector<std::string> mqttRetainedTopics(const MqttLine& line,
                                            const std::vector<int>& addresses) {
    std::vector<std::string> topics;
    for (const int a : addresses) {
        // The expiry and version affect only the payload, which is dropped here, so 0 and "" do.
        for (const MqttMessage& config : discoveryConfigs(line, a, 0, ""))
            topics.push_back(config.topic);
        topics.push_back(mqttAvailabilityTopic(line, a));
    }
    topics.push_back(mqttGatewayTopic(line));
    return topics;
}

MqttPrefixProblem mqttPrefixProblem(const MqttLine& line, const std::vector<int>& addresses) {
    if (line.prefix.empty())
        return {MqttPrefixProblem::Empty};
    // NUL is valid UTF-8, yet MQTT forbids it in a topic, hence its own test.
    if (line.prefix.find('\0') != std::string::npos || !isValidUtf8(line.prefix))
        return {MqttPrefixProblem::NotUtf8};
    if (line.prefix.find_first_of("+#") != std::string::npos)
        return {MqttPrefixProblem::Wildcard};
    std::size_t longest = 0;
    for (const std::string& topic : mqttRetainedTopics(line, addresses))
        longest = std::max(longest, topic.size());
    // The state topics are not in the retained list but must fit as well.
    for (const int a : addresses)
        longest = std::max(longest, mqttStateTopic(line, a).size());
    if (longest > kLongestMqttTopic)
        return {MqttPrefixProblem::TooLong, longest};
    return {};
}

} // namespace ht2207k::outputs
