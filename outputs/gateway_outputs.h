#pragma once

#include "outputs/gateway_output.h"

#include <memory>
#include <string>
#include <vector>

namespace ht2207k::outputs {

class MqttOutput;
class ReadingOutput;
class StreamOutput;

// Every output a watch has: standard output (and -o), --prometheus and --mqtt, fed together.
class GatewayOutputs {
public:
    // Standard output (and -o): the one output every watch has.
    explicit GatewayOutputs(std::unique_ptr<StreamOutput> stream);
    ~GatewayOutputs();

    // False when standard output took no more: the watch ends, status 1.
    bool write(const StampedReading& reading);
    // The MQTT queue's losses go into the line's state before the others see it.
    void cycleDone(LineStatus& line);
    void close(LineStatus& line);

    ReadingOutput& stream() { return *m_stream; }
    long mqttDropped() const;

    void add(std::unique_ptr<GatewayOutput> output);
    void addMqtt(std::unique_ptr<MqttOutput> mqtt);

private:
    void takeDropped(LineStatus& line) const;

    std::vector<std::unique_ptr<GatewayOutput>> m_outputs;
    ReadingOutput* m_stream = nullptr;
    MqttOutput* m_mqtt = nullptr;
};

} // namespace ht2207k::outputs
