#pragma once

#include "line/address_state.h"
#include "outputs/reading_format.h"

namespace ht2207k::outputs {

using line::AddressState;
using line::LineStatus;

// One place a watch's readings go: standard output and its file, a Prometheus textfile, an
// MQTT broker. Each gets every reading, then the line's state after every cycle and at the end.
class GatewayOutput {
public:
    virtual ~GatewayOutput() = default;
    // False when the output can take no more and the watch should end (standard output).
    virtual bool write(const StampedReading& reading) = 0;
    virtual void cycleDone(const LineStatus& line) = 0;
    // The last state (every sensor down); the output is left whole.
    virtual void close(const LineStatus& line) = 0;
};

} // namespace ht2207k::outputs
