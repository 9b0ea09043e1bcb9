#pragma once

#include "outputs/gateway_output.h"

#include <string>

namespace ht2207k::outputs {

// watch --prometheus FILE: the textfile written anew after every cycle into a temporary file
// in FILE's folder and renamed over FILE, so node_exporter never reads half of one. A FILE that
// cannot be written anew (a full /run) is removed until it can.
class PrometheusFile : public GatewayOutput {
public:
    PrometheusFile(std::string path, bool withMqtt)
        : m_path(std::move(path)), m_withMqtt(withMqtt) {}

    // The first file, before any request: empty when the folder takes it, else the cause.
    std::string start(const LineStatus& line);

    bool write(const StampedReading&) override { return true; }
    void cycleDone(const LineStatus& line) override;
    void close(const LineStatus& line) override;

private:
    // Empty on success, else the cause.
    std::string replace(const std::string& text);
    // Removes FILE; what became of it, in words.
    std::string remove();

    std::string m_path;
    bool m_withMqtt;
    std::string m_failing; // the cause while writing fails, said once
};

} // namespace ht2207k::outputs
