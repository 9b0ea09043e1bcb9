#pragma once

#include "line/address_state.h"
#include "outputs/reading_format.h"
#include "outputs/wait_source.h"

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
    // False once the output can take no more, found when a cycle's readings went out at
    // its end.
    virtual bool takesMore() const { return true; }
    virtual void cycleDone(const LineStatus& line) = 0;
    // The last state (every sensor down); the output is left whole.
    virtual void close(const LineStatus& line) = 0;
    // The readings this output lost, into the line's state, before any output sees it.
    virtual void contribute(LineStatus&) const {}
    // What the watch's waits are to serve for it (a broker's connection), if anything.
    virtual WaitSource* waitSource() { return nullptr; }
};

} // namespace ht2207k::outputs
