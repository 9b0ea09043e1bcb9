#pragma once

#include "outputs/mqtt_options.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

struct mosquitto; // libmosquitto's client, kept out of every other file

namespace ht2207k::outputs {

// One connection to an MQTT broker through libmosquitto, owned as the libmodbus context is:
// made and freed here, its network loop on a thread of its own. The thread connects, keeps
// the connection alive and, when the broker goes away, connects again after 1 s, then 2, 4 …
// up to 60 s. The events come on that thread.
class MqttLink {
public:
    struct Settings {
        MqttBroker broker;
        std::optional<std::string> password;
        std::string caFile; // mqtts: empty for the system's certificates
        std::string clientId;
        int keepaliveSeconds = 60;
        std::string willTopic,
            willPayload; // sent by the broker when the link is lost without a goodbye
    };
    struct Events {
        std::function<void()> connected;
        std::function<void()> disconnected;
        std::function<void(int mid)> published; // the broker has it (QoS 1)
        std::function<void(const std::string& topic, const std::string& payload)> message;
    };

    MqttLink();
    ~MqttLink();
    MqttLink(const MqttLink&) = delete;
    MqttLink& operator=(const MqttLink&) = delete;

    // Sets the client up and starts the network thread. Empty on success, else the cause
    // (a TLS file that cannot be read, a client that cannot be made).
    std::string start(const Settings& settings, Events events);
    // Queues a message with QoS 1; its id, or nothing when libmosquitto refused it.
    std::optional<int> publish(const std::string& topic, const std::string& payload, bool retain);
    bool subscribe(const std::string& topic);
    // Says goodbye (so the Last Will is not sent) and ends the thread.
    void stop();

private:
    void run();
    // One try: the addresses probed, libmosquitto started on the one that answered; false
    // with the cause when none did.
    bool connectOnce(std::string& cause);
    std::chrono::seconds connackWait() const;
    long long silenceLimitMs() const; // 1.5 keepalives
    bool stopping();
    // Waits before the next try; false once stop() was called.
    bool backOff();

    mosquitto* m_client = nullptr;
    Settings m_settings;
    Events m_events;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::chrono::seconds m_delay{1};
    std::atomic<bool> m_connected{false}; // since the last break, for its message
    std::atomic<bool> m_answered{false};  // the broker's CONNACK came for this try, yes or no
    // When the broker last sent anything, in steady-clock milliseconds.
    std::atomic<long long> m_lastHeardMs{0};
    std::set<std::string> m_lastRefusals; // of the try before, said once while they last
};

} // namespace ht2207k::outputs
