#include "outputs/gateway_outputs.h"

#include "outputs/mqtt_output.h"
#include "outputs/stream_output.h"

namespace ht2207k::outputs {

GatewayOutputs::~GatewayOutputs() = default;

GatewayOutputs::GatewayOutputs(std::unique_ptr<StreamOutput> stream) : m_stream(&stream->output()) {
    m_outputs.push_back(std::move(stream));
}

void GatewayOutputs::add(std::unique_ptr<GatewayOutput> output) {
    m_outputs.push_back(std::move(output));
}

void GatewayOutputs::addMqtt(std::unique_ptr<MqttOutput> mqtt) {
    m_mqtt = mqtt.get();
    m_outputs.push_back(std::move(mqtt));
}

bool GatewayOutputs::write(const StampedReading& reading) {
    bool taken = true;
    for (const auto& output : m_outputs)
        taken = output->write(reading) && taken;
    return taken;
}

void GatewayOutputs::takeDropped(LineStatus& line) const {
    if (m_mqtt)
        for (AddressState& a : line.addresses)
            a.mqttDropped = m_mqtt->dropped(a.address);
}

void GatewayOutputs::cycleDone(LineStatus& line) {
    takeDropped(line);
    for (const auto& output : m_outputs)
        output->cycleDone(line);
}

void GatewayOutputs::close(LineStatus& line) {
    // MQTT first: what its queue still held at the end counts in the file's totals.
    if (m_mqtt)
        m_mqtt->close(line);
    takeDropped(line);
    for (const auto& output : m_outputs)
        if (output.get() != m_mqtt)
            output->close(line);
}

long GatewayOutputs::mqttDropped() const {
    return m_mqtt ? m_mqtt->droppedTotal() : 0;
}

} // namespace ht2207k::outputs
