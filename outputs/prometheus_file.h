#pragma once

#include "outputs/gateway_output.h"
#include "outputs/textfile_error.h"

#include <functional>

#include <string>

namespace ht2207k::outputs {

// watch --prometheus FILE: the textfile written anew after every cycle into a temporary file
// in FILE's folder and renamed over FILE, so node_exporter never reads half of one. A FILE that
// cannot be written anew (a full /run) is removed until it can.
class PrometheusFile : public GatewayOutput {
public:
    // Told each time writing starts to fail, fails otherwise, or works again.
    using Tell = std::function<void(const std::string& path, const TextfileChange& change)>;

    PrometheusFile(std::string path, bool withMqtt, Tell tell)
        : m_path(std::move(path)), m_withMqtt(withMqtt), m_tell(std::move(tell)) {}

    // The first file, before any request: Ok when the folder takes it.
    TextfileError start(const LineStatus& line);

    bool write(const StampedReading&) override { return true; }
    void cycleDone(const LineStatus& line) override;
    void close(const LineStatus& line) override;

private:
    TextfileError replace(const std::string& text);
    // Removes FILE: 0, or errno when it cannot be removed.
    int remove();

    std::string m_path;
    bool m_withMqtt;
    Tell m_tell;
    TextfileError m_failing; // the cause while writing fails, told once
};

} // namespace ht2207k::outputs
