#pragma once

#include "cli/command_line.h"
#include "cli/gateway_output.h"

#include <memory>
#include <string>
#include <vector>

namespace ht2207k::cli {

// Every output a watch has, chosen from its options in this one place: standard output (and
// -o), --prometheus and --mqtt, fed together and alike.
class GatewayOutputs {
public:
    // Nothing, with `error` saying why, when an output cannot start (a folder that takes no
    // file, an unreadable password file).
    static std::unique_ptr<GatewayOutputs> make(const GlobalOptions& options,
                                                const WatchOptions& watch, const LineStatus& line,
                                                std::string& error);
    ~GatewayOutputs();

    // False when standard output took no more: the watch ends, status 1.
    bool write(const StampedReading& reading);
    // Each output's losses go into the line's state before any of them sees it.
    void cycleDone(LineStatus& line);
    // In the reverse of the order they opened in, each one's last losses in the line's state
    // before the next closes: what the MQTT queue still held counts in the textfile's totals.
    void close(LineStatus& line);

    // What the watch's waits are to serve for the outputs.
    std::vector<WaitSource*> waitSources() const;

private:
    GatewayOutputs() = default;

    std::vector<std::unique_ptr<GatewayOutput>> m_outputs;
};

} // namespace ht2207k::cli
