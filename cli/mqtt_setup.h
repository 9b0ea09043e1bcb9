#pragma once

#include "outputs/mqtt_messages.h"
#include "outputs/mqtt_options.h"

#include <optional>
#include <string>
#include <vector>

namespace ht2207k::cli {

// What watch --mqtt and unpublish both take from the system before they connect.

// The broker password: the first line of --mqtt-password-file, else HT2207K_MQTT_PASSWORD;
// never from the command line, where every user of the machine could read it. Nothing with
// `error` set when the file cannot be read.
std::optional<std::string> mqttPassword(const outputs::MqttOptions& mqtt, std::string& error);

// Why the --mqtt-cafile cannot be used (not a regular file of a sane size), or nothing.
std::string mqttCaFileProblem(const outputs::MqttOptions& mqtt);

// The line as MQTT names it: the prefix, this host's name and the line's label. Nothing with
// `error` set when the prefix cannot carry its topics.
std::optional<outputs::MqttLine> mqttLineOf(const outputs::MqttOptions& mqtt,
                                            const std::string& label,
                                            const std::vector<int>& addresses, std::string& error);

} // namespace ht2207k::cli
