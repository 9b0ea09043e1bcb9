#include "cli/watch_outputs.h"

#include "cli/mqtt_setup.h"
#include "outputs/mqtt_output.h"
#include "outputs/prometheus_file.h"
#include "outputs/stream_output.h"

#include <algorithm>

namespace ht2207k::cli {

using namespace line;
using namespace outputs;

std::unique_ptr<GatewayOutputs> watchOutputs(const GlobalOptions& options,
                                             const WatchOptions& watch, const LineStatus& line,
                                             std::string& error) {
    const bool withMqtt = !watch.mqtt.url.empty();
    // A prefix MQTT cannot carry is refused before any output starts.
    std::optional<MqttLine> named;
    if (withMqtt && !(named = mqttLineOf(watch.mqtt, line.port, options.addresses, error)))
        return nullptr;
    auto stream = std::make_unique<StreamOutput>(options.format);
    if (!watch.file.empty()) {
        if (const std::string cause = stream->output().appendTo(watch.file); !cause.empty()) {
            error = cause;
            return nullptr;
        }
    }
    auto outputs = std::make_unique<GatewayOutputs>();
    outputs->add(std::move(stream));

    if (!watch.prometheusFile.empty()) {
        auto prometheus = std::make_unique<PrometheusFile>(watch.prometheusFile, withMqtt);
        if (const std::string cause = prometheus->start(line); !cause.empty()) {
            error = "--prometheus: cannot write " + watch.prometheusFile + ": " + cause;
            return nullptr;
        }
        outputs->add(std::move(prometheus));
    }

    if (withMqtt) {
        MqttOutput::Setup setup;
        setup.options = watch.mqtt;
        setup.password = mqttPassword(watch.mqtt, error);
        if (!error.empty())
            return nullptr;
        if (error = mqttCaFileProblem(watch.mqtt); !error.empty())
            return nullptr;
        setup.line = *named;
        setup.addresses = options.addresses;
        // Stale after three cycles without a reading, or a minute for short cycles.
        setup.expireAfterSeconds = std::max(60, 3 * (watch.intervalMs / 1000 + 1));
        setup.version = HT2207K_VERSION;
        auto mqtt = std::make_unique<MqttOutput>(setup);
        if (const std::string cause = mqtt->start(); !cause.empty()) {
            error = "--mqtt: " + cause;
            return nullptr;
        }
        outputs->add(std::move(mqtt));
    }
    return outputs;
}

} // namespace ht2207k::cli
