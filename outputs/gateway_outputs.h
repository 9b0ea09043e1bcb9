#pragma once

#include "outputs/gateway_output.h"

#include <memory>
#include <vector>

namespace ht2207k::outputs {

// Every output a watch has: standard output (and -o), --prometheus and --mqtt, fed together
// and alike.
class GatewayOutputs {
public:
    // In the order they open.
    void add(std::unique_ptr<GatewayOutput> output);

    // False when standard output took no more: the watch ends, status 1.
    bool write(const StampedReading& reading);
    // False once any output can take no more: the watch ends, status 1.
    bool takesMore() const;
    // Each output's losses go into the line's state before any of them sees it.
    void cycleDone(LineStatus& line);
    // In the reverse of the order they opened in, each one's last losses in the line's state
    // before the next closes: what the MQTT queue still held counts in the textfile's totals.
    void close(LineStatus& line);

    // What the watch's waits are to serve for the outputs.
    std::vector<WaitSource*> waitSources() const;

private:
    std::vector<std::unique_ptr<GatewayOutput>> m_outputs;
};

} // namespace ht2207k::outputs
