#pragma once

#include "outputs/broker_probe.h"
#include "outputs/mqtt_options.h"
#include "outputs/wait_source.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct mosquitto; // libmosquitto's client, kept out of every other file

namespace ht2207k::outputs {

// One connection to an MQTT broker through libmosquitto, owned as the libmodbus context is:
// made and freed here. It is driven by the program's own waits (a WaitSource): they watch
// its socket and call it when it is ready or its time comes, for the keepalive, the broker's
// silence and the next try. It connects, keeps the connection alive and, when the broker goes
// away, connects again after 1 s, then 2, 4 … up to 60 s. The events come from those waits.
class MqttLink : public WaitSource {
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
    ~MqttLink() override;
    MqttLink(const MqttLink&) = delete;
    MqttLink& operator=(const MqttLink&) = delete;

    // Sets the client up and starts the first try. None on success, else the cause (a TLS
    // file that cannot be read, a client that cannot be made).
    LinkCause start(const Settings& settings, Events events);
    // Queues a message with QoS 1 while connected; its id, or nothing when not connected or
    // libmosquitto refused it.
    std::optional<int> publish(const std::string& topic, const std::string& payload, bool retain);
    bool subscribe(const std::string& topic);
    // Says goodbye (so the Last Will is not sent), within a bound, and tries no more.
    void stop();
    // A try under way: the broker's addresses probed or its CONNACK awaited.
    bool connecting() const { return m_state == State::Probing || m_state == State::Answering; }

    Interest interest() override;
    void serve(short revents) override;

private:
    enum class State { Idle, Probing, Answering, Connected, Waiting, Stopped };

    // start's steps.
    LinkCause makeClient();
    LinkCause useCredentials();
    LinkCause useTls();
    void useWill();
    void listen();

    // A try: the addresses probed and libmosquitto started off the loop, then its outcome.
    void beginTry();
    void probeAndConnect();
    void endProbe();
    void endTry(const LinkCause& cause);

    // The connection's steps, each time the waits serve it.
    void serveSocket(short revents);
    void checkTimes(Clock::time_point now);
    void dropSilent();

    void onConnack(int rc);
    void onLog(const char* text);
    void sayGoodbye();

    Clock::time_point miscDue() const;
    Clock::time_point silenceDue() const;
    std::chrono::seconds connackWait() const;

    mosquitto* m_client = nullptr;
    Settings m_settings;
    Events m_events;
    State m_state = State::Idle;
    std::chrono::seconds m_delay{1};
    Clock::time_point m_retryAt{}, m_answerBy{};
    bool m_connected = false; // since the last break, for its message
    LinkCause m_lastCause;    // of the try before, said once while it lasts
    std::vector<BrokerProbe::Refusal> m_lastRefusals;

    // libmosquitto's own clock of the link, as its log tells it: when it last sent a packet,
    // last read one, last sent a ping, and when it last did its keepalive check.
    Clock::time_point m_sent{}, m_read{}, m_heard{}, m_pinged{}, m_checked{};
    std::string m_logPrefix; // "Client ID "

    // The probe's worker, alive only during a try: name resolution and a connect() may each
    // block for seconds, which the line's reading must not wait for.
    std::thread m_probe;
    int m_probeDone = -1; // an eventfd the worker signals on its way out
    std::atomic<bool> m_stopProbe{false};
    BrokerProbe m_probed;
    int m_connectRc = 0;
    int m_connectErrno = 0;
};

} // namespace ht2207k::outputs
