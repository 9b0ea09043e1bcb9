#include "outputs/mqtt_output.h"

#include "outputs/mqtt_messages.h"
#include "outputs/wait_source.h"

#include <algorithm>

namespace ht2207k::outputs {

namespace {

// Readings handed to libmosquitto at once and not yet acknowledged, at most; the rest wait
// here, where a full queue drops the oldest.
constexpr std::size_t kWindow = 100;
constexpr auto kCloseWait = std::chrono::seconds(3);

} // namespace

MqttOutput::MqttOutput(Setup setup)
    : m_setup(std::move(setup)), m_window(std::min(kWindow, m_setup.options.queue)) {
    for (const int a : m_setup.addresses) {
        m_online[a] = false;
        m_dropped[a] = 0;
    }
}

LinkCause MqttOutput::start() {
    MqttLink::Settings settings;
    settings.broker = m_setup.options.broker;
    settings.password = m_setup.password;
    settings.caFile = m_setup.options.caFile;
    settings.clientId = mqttClientId(m_setup.line);
    settings.keepaliveSeconds = m_setup.options.keepaliveSeconds;
    settings.willTopic = mqttGatewayTopic(m_setup.line);
    settings.willPayload = "offline";
    return m_link.start(settings,
                        {[this] { onConnected(); }, [this] { onDisconnected(); },
                         [this](int mid) { onPublished(mid); },
                         [this](const std::string& t, const std::string& p) { onMessage(t, p); }});
}

void MqttOutput::send(const MqttMessage& message, bool retain, int address) {
    if (const std::optional<int> mid = m_link.publish(message.topic, message.payload, retain))
        m_inFlight[*mid] = address;
}

void MqttOutput::sendAvailability(int address, bool online) {
    send({address == 0 ? mqttGatewayTopic(m_setup.line)
                       : mqttAvailabilityTopic(m_setup.line, address),
          online ? "online" : "offline"},
         true, 0);
}

void MqttOutput::sendDiscovery() {
    for (const int a : m_setup.addresses)
        for (const MqttMessage& config :
             discoveryConfigs(m_setup.line, a, m_setup.expireAfterSeconds, m_setup.version))
            send(config, true, 0);
}

void MqttOutput::sendQueued() {
    while (m_connected && m_readingsInFlight < m_window && m_due > 0) {
        const Queued& next = m_queue.front();
        const std::optional<int> mid =
            m_link.publish(next.message.topic, next.message.payload, false);
        if (!mid)
            return;
        m_inFlight[*mid] = next.address;
        ++m_readingsInFlight;
        m_queue.pop_front();
        --m_due;
    }
}

void MqttOutput::onConnected() {
    m_connected = true;
    sendAvailability(0, true);
    for (const auto& [address, online] : m_online)
        sendAvailability(address, online);
    if (m_setup.options.discovery) {
        sendDiscovery();
        m_link.subscribe(kHomeAssistantStatus);
    }
    sendQueued();
}

void MqttOutput::onDisconnected() {
    // What is in flight stays with libmosquitto, which sends it again on the next connection.
    m_connected = false;
}

void MqttOutput::onPublished(int mid) {
    const auto it = m_inFlight.find(mid);
    if (it == m_inFlight.end())
        return;
    if (it->second != 0)
        --m_readingsInFlight;
    m_inFlight.erase(it);
    sendQueued();
}

void MqttOutput::onMessage(const std::string& topic, const std::string& payload) {
    // Home Assistant, started again, has forgotten the sensors.
    if (topic != kHomeAssistantStatus || payload != "online")
        return;
    if (m_setup.options.discovery)
        sendDiscovery();
}

bool MqttOutput::write(const StampedReading& reading) {
    if (m_queue.size() + m_readingsInFlight >= m_setup.options.queue) {
        // What is in flight is libmosquitto's; the oldest still waiting goes, or this one.
        const int lost = m_queue.empty() ? reading.address : m_queue.front().address;
        ++m_dropped[lost];
        if (m_queue.empty())
            return true;
        m_queue.pop_front();
        if (m_due > 0)
            --m_due;
    }
    m_queue.push_back(
        {reading.address,
         {mqttStateTopic(m_setup.line, reading.address), formatReading(reading, Format::Json)}});
    return true;
}

void MqttOutput::cycleDone(const LineStatus& line) {
    // A cycle's readings go together at its end, not one by one as acknowledgements of the
    // cycle before come in between its requests.
    m_due = m_queue.size();
    sendQueued();
    for (const AddressState& a : line.addresses) {
        bool& online = m_online[a.address];
        if (online == a.up)
            continue;
        online = a.up;
        if (m_connected)
            sendAvailability(a.address, online);
    }
}

void MqttOutput::close(const LineStatus& line) {
    cycleDone(line);
    if (m_connected)
        sendAvailability(0, false);
    // A connection still under way is waited for, unless a stop asked for the end: a short
    // watch (-n 1) is done before its broker has answered, and its readings are what it was
    // run for. Then what is queued is handed over, left to its bound even after a stop
    // signal: this is what the stop asked for.
    const auto until = std::chrono::steady_clock::now() + kCloseWait;
    WaitSource* const link[] = {&m_link};
    serveUntil(
        until, link, [this] { return !m_link.connecting(); }, m_setup.stopFd);
    serveUntil(
        until, link, [this] { return !m_connected || (m_queue.empty() && m_inFlight.empty()); },
        -1);
    for (const Queued& q : m_queue)
        ++m_dropped[q.address];
    for (const auto& [mid, address] : m_inFlight)
        if (address != 0)
            ++m_dropped[address];
    m_queue.clear();
    m_inFlight.clear();
    m_link.stop();
}

void MqttOutput::contribute(LineStatus& line) const {
    for (AddressState& a : line.addresses)
        if (const auto it = m_dropped.find(a.address); it != m_dropped.end())
            a.mqttDropped = it->second;
}

} // namespace ht2207k::outputs
