#pragma once

#include "outputs/gateway_output.h"
#include "outputs/mqtt_link.h"
#include "outputs/mqtt_messages.h"
#include "outputs/mqtt_options.h"

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ht2207k::outputs {

// watch --mqtt: each reading as a JSON state message (QoS 1), each sensor's availability and
// the Home Assistant discovery configs (retained). A cycle's readings are sent at its end.
// While the broker is away they wait in a queue of --mqtt-queue; when it is full the oldest
// is dropped and counted. Its link is served by the watch's own waits (waitSource()), where
// the events below come.
class MqttOutput : public GatewayOutput {
public:
    struct Setup {
        MqttOptions options;
        std::optional<std::string> password;
        MqttLine line; // its prefix is options.prefix
        std::vector<int> addresses;
        int expireAfterSeconds = 60;
        std::string version;
        int stopFd = -1; // readable once the program is asked to finish
    };

    explicit MqttOutput(Setup setup);

    // Starts connecting; empty on success, else the cause.
    LinkCause start();

    bool write(const StampedReading& reading) override;
    void cycleDone(const LineStatus& line) override;
    // Says offline for every sensor and the gateway and waits a little for the queue to go.
    void close(const LineStatus& line) override;
    // Each sensor's readings let go for a full queue, or still waiting when the watch ended.
    void contribute(LineStatus& line) const override;
    WaitSource* waitSource() override { return &m_link; }

private:
    struct Queued {
        int address;
        MqttMessage message;
    };

    void onConnected();
    void onDisconnected();
    void onPublished(int mid);
    void onMessage(const std::string& topic, const std::string& payload);

    void sendQueued();
    void sendAvailability(int address, bool online); // address 0: the gateway
    void sendDiscovery();
    void send(const MqttMessage& message, bool retain, int address);

    Setup m_setup;
    std::size_t m_window; // readings handed to libmosquitto and not yet acknowledged, at most
    bool m_connected = false;
    std::deque<Queued> m_queue;
    std::size_t m_due = 0;         // of the queue's first, those of cycles that ended
    std::map<int, int> m_inFlight; // message id: its reading's address, 0 for the others
    std::size_t m_readingsInFlight = 0;
    std::map<int, bool> m_online;
    std::map<int, long> m_dropped;
    // Last, so it goes first: its goodbye may still call back into the members above.
    MqttLink m_link;
};

} // namespace ht2207k::outputs
