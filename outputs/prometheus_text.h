#pragma once

#include "line/address_state.h"

#include <string>

namespace ht2207k::outputs {

using line::AddressState;
using line::LineStatus;

// The line's state in the Prometheus text format 0.0.4, as node_exporter's textfile collector
// reads it: no timestamps on the samples, every series labelled port and address. A sensor
// that does not answer keeps its counters and up 0 but has no reading gauges, so a stale value
// never looks current. ht2207k_mqtt_dropped_total is there when MQTT is on.
std::string prometheusText(const LineStatus& line, bool withMqtt);

// A label value with backslash, double quote and newline escaped, and what is not UTF-8 as
// U+FFFD.
std::string prometheusLabel(std::string_view value);

} // namespace ht2207k::outputs
