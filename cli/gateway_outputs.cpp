#include "cli/gateway_outputs.h"

#include "cli/mqtt_output.h"
#include "cli/mqtt_setup.h"
#include "cli/stream_output.h"

#include <algorithm>

namespace ht2207k::cli {

GatewayOutputs::~GatewayOutputs() = default;

std::unique_ptr<GatewayOutputs>
GatewayOutputs::make(const GlobalOptions& options, const WatchOptions& watch,
                     const LineStatus& line, const PrometheusFile::Tell& tell, OutputError& error) {
    const bool withMqtt = !watch.mqtt.url.empty();
    const auto mqttRefused = [&](std::string said) {
        error.kind = OutputError::Mqtt;
        error.mqtt = std::move(said);
        return nullptr;
    };
    // A prefix MQTT cannot carry is refused before any output starts.
    std::optional<MqttLine> named;
    std::string said;
    if (withMqtt && !(named = mqttLineOf(watch.mqtt, line.port, options.addresses, said)))
        return mqttRefused(said);
    std::unique_ptr<GatewayOutputs> outputs(new GatewayOutputs);
    auto stream = std::make_unique<StreamOutput>(options.format);
    outputs->m_stream = &stream->output();
    if (!watch.file.empty()) {
        if (const serial::FileError refused = stream->output().appendTo(watch.file);
            !refused.ok()) {
            error.kind = OutputError::ReadingsFile;
            error.path = watch.file;
            error.format = options.format;
            error.file = refused;
            return nullptr;
        }
    }
    outputs->m_outputs.push_back(std::move(stream));

    if (!watch.prometheusFile.empty()) {
        auto prometheus = std::make_unique<PrometheusFile>(watch.prometheusFile, withMqtt, tell);
        if (const TextfileError cause = prometheus->start(line); !cause.ok()) {
            error.kind = OutputError::Textfile;
            error.path = watch.prometheusFile;
            error.textfile = cause;
            return nullptr;
        }
        outputs->m_outputs.push_back(std::move(prometheus));
    }

    if (withMqtt) {
        MqttOutput::Setup setup;
        setup.options = watch.mqtt;
        setup.password = mqttPassword(watch.mqtt, said);
        if (!said.empty())
            return mqttRefused(said);
        if (said = mqttCaFileProblem(watch.mqtt); !said.empty())
            return mqttRefused(said);
        setup.line = *named;
        setup.addresses = options.addresses;
        // Stale after three cycles without a reading, or a minute for short cycles.
        setup.expireAfterSeconds = std::max(60, 3 * (watch.intervalMs / 1000 + 1));
        setup.version = HT2207K_VERSION;
        auto mqtt = std::make_unique<MqttOutput>(setup);
        if (const std::string cause = mqtt->start(); !cause.empty())
            return mqttRefused("--mqtt: " + cause);
        outputs->m_mqtt = mqtt.get();
        outputs->m_outputs.push_back(std::move(mqtt));
    }
    return outputs;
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

} // namespace ht2207k::cli
