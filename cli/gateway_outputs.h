#pragma once

#include "cli/command_line.h"
#include "cli/gateway_output.h"
#include "cli/output_error.h"
#include "cli/prometheus_file.h"

#include <memory>
#include <string>
#include <vector>

namespace ht2207k::cli {

class MqttOutput;
class ReadingOutput;

// Every output a watch has, chosen from its options in this one place: standard output (and
// -o), --prometheus and --mqtt, fed together.
class GatewayOutputs {
public:
    // Nothing, with `error` saying why, when an output cannot start (a folder that takes no
    // file, an unreadable password file). `tell` hears how the textfile's writing goes.
    static std::unique_ptr<GatewayOutputs> make(const GlobalOptions& options,
                                                const WatchOptions& watch, const LineStatus& line,
                                                const PrometheusFile::Tell& tell,
                                                OutputError& error);
    ~GatewayOutputs();

    // False when standard output took no more: the watch ends, status 1.
    bool write(const StampedReading& reading);
    // The MQTT queue's losses go into the line's state before the others see it.
    void cycleDone(LineStatus& line);
    void close(LineStatus& line);

    ReadingOutput& stream() { return *m_stream; }
    long mqttDropped() const;

private:
    GatewayOutputs() = default;
    void takeDropped(LineStatus& line) const;

    std::vector<std::unique_ptr<GatewayOutput>> m_outputs;
    ReadingOutput* m_stream = nullptr;
    MqttOutput* m_mqtt = nullptr;
};

} // namespace ht2207k::cli
