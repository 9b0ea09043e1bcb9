#include "outputs/mqtt_link.h"

#include "outputs/broker_probe.h"
#include "outputs/notice.h"

#include <mosquitto.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <sys/socket.h>

namespace ht2207k::outputs {

namespace {

constexpr std::chrono::seconds kFirstDelay{1}, kLongestDelay{60};
// Each address of the broker gets this long to take the TCP connection.
constexpr std::chrono::milliseconds kProbeLimit{10000};
// The broker's answer to the connection (CONNACK) is awaited this long at most, and less
// than a keepalive, after which libmosquitto would give up in words of its own.
constexpr std::chrono::seconds kLongestConnackWait{10};
constexpr int kVerifyPeer = 1; // OpenSSL's SSL_VERIFY_PEER

// libmosquitto's global set-up, once for every link the program makes.
class MosquittoLibrary {
public:
    MosquittoLibrary() { mosquitto_lib_init(); }
    ~MosquittoLibrary() { mosquitto_lib_cleanup(); }
};

void useLibrary() {
    static MosquittoLibrary library;
}

// Lets the network loop send a queued DISCONNECT, within a bound.
void sendGoodbye(mosquitto* client) {
    for (int i = 0; i < 3 && mosquitto_loop(client, 100, 1) == MOSQ_ERR_SUCCESS; ++i) {
    }
}

long long nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string brokerName(const MqttBroker& b) {
    return (b.tls ? "mqtts://" : "mqtt://") + b.host + ":" + std::to_string(b.port);
}

} // namespace

MqttLink::MqttLink() {
    useLibrary();
}

MqttLink::~MqttLink() {
    stop();
    if (m_client)
        mosquitto_destroy(m_client);
}

std::string MqttLink::start(const Settings& settings, Events events) {
    m_settings = settings;
    m_events = std::move(events);
    m_client = mosquitto_new(settings.clientId.c_str(), true, this);
    if (!m_client)
        return "libmosquitto cannot make a client";
    mosquitto_threaded_set(m_client, true);
    const MqttBroker& b = settings.broker;
    if (!b.user.empty() &&
        mosquitto_username_pw_set(m_client, b.user.c_str(),
                                  settings.password ? settings.password->c_str() : nullptr) !=
            MOSQ_ERR_SUCCESS)
        return "libmosquitto refuses the user name";
    if (b.tls) {
        const char* file = settings.caFile.empty() ? nullptr : settings.caFile.c_str();
        const char* folder = file ? nullptr : "/etc/ssl/certs";
        if (const int rc = mosquitto_tls_set(m_client, file, folder, nullptr, nullptr, nullptr);
            rc != MOSQ_ERR_SUCCESS)
            return std::string("cannot use the CA certificates: ") + mosquitto_strerror(rc);
        // The broker's certificate must chain to those CAs and name the host.
        mosquitto_tls_opts_set(m_client, kVerifyPeer, nullptr, nullptr);
        mosquitto_tls_insecure_set(m_client, false);
    }
    if (!settings.willTopic.empty())
        mosquitto_will_set(m_client, settings.willTopic.c_str(),
                           static_cast<int>(settings.willPayload.size()),
                           settings.willPayload.data(), 1, true);

    mosquitto_connect_callback_set(m_client, [](mosquitto*, void* self, int rc) {
        auto* link = static_cast<MqttLink*>(self);
        link->m_answered = true;
        if (rc != 0) {
            notice("mqtt: " + brokerName(link->m_settings.broker) +
                   " refuses the connection: " + mosquitto_connack_string(rc));
            return;
        }
        {
            std::lock_guard lock(link->m_mutex);
            link->m_delay = kFirstDelay;
        }
        link->m_lastHeardMs = nowMs();
        link->m_connected = true;
        notice("mqtt: connected to " + brokerName(link->m_settings.broker));
        if (link->m_events.connected)
            link->m_events.connected();
    });
    mosquitto_disconnect_callback_set(m_client, [](mosquitto*, void* self, int) {
        auto* link = static_cast<MqttLink*>(self);
        if (link->m_events.disconnected)
            link->m_events.disconnected();
    });
    mosquitto_publish_callback_set(m_client, [](mosquitto*, void* self, int mid) {
        auto* link = static_cast<MqttLink*>(self);
        if (link->m_events.published)
            link->m_events.published(mid);
    });
    // libmosquitto tells of a PINGRESP only in its log; every packet read is logged as
    // "Client … received …", which is how the link knows the broker is still there.
    mosquitto_log_callback_set(m_client, [](mosquitto*, void* self, int, const char* text) {
        if (text && std::strstr(text, " received "))
            static_cast<MqttLink*>(self)->m_lastHeardMs = nowMs();
    });
    mosquitto_message_callback_set(
        m_client, [](mosquitto*, void* self, const mosquitto_message* m) {
            auto* link = static_cast<MqttLink*>(self);
            if (link->m_events.message && m->topic)
                link->m_events.message(
                    m->topic, std::string(static_cast<const char*>(m->payload),
                                          static_cast<std::size_t>(std::max(m->payloadlen, 0))));
        });
    // The stop signals go to the watch's own thread: the network thread starts with them
    // blocked and keeps them so.
    sigset_t stops, before;
    sigemptyset(&stops);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&stops, signal);
    pthread_sigmask(SIG_BLOCK, &stops, &before);
    m_thread = std::thread(&MqttLink::run, this);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return {};
}

bool MqttLink::stopping() {
    std::lock_guard lock(m_mutex);
    return m_stopping;
}

bool MqttLink::backOff() {
    std::unique_lock lock(m_mutex);
    const auto delay = m_delay;
    m_delay = std::min(m_delay * 2, kLongestDelay);
    return !m_wake.wait_for(lock, delay, [this] { return m_stopping; });
}

// libmosquitto's *_async connect takes the first address whose non-blocking connect() is
// under way and never tries the next (net__try_connect_tcp): with localhost as ::1 and
// 127.0.0.1 and a broker on the second alone, it would wait on ::1 for ever. So the addresses
// are tried here first, in order, each within a bound, and libmosquitto is sent to the one
// that answered: by its number for mqtt://, while mqtts:// must keep the name, which the
// broker's certificate is checked against; there a bind to the answering family's wildcard
// makes libmosquitto pass over the addresses of the other family. (Two addresses of one
// family, the first refusing, still reach libmosquitto's first for mqtts://.)
bool MqttLink::connectOnce(std::string& cause) {
    const MqttBroker& b = m_settings.broker;
    const BrokerProbe probe =
        probeBroker(b.host, b.port, kProbeLimit, [this] { return stopping(); });
    for (const std::string& refusal : probe.refusals)
        if (!m_lastRefusals.contains(refusal))
            notice("mqtt: " + brokerName(b) + ": " + refusal);
    m_lastRefusals = {probe.refusals.begin(), probe.refusals.end()};
    if (!probe.answered) {
        cause = probe.failure;
        return false;
    }
    const BrokerProbe::Address& to = *probe.answered;
    const int rc = b.tls ? mosquitto_connect_bind_async(m_client, b.host.c_str(), b.port,
                                                        m_settings.keepaliveSeconds,
                                                        to.family == AF_INET6 ? "::" : "0.0.0.0")
                         : mosquitto_connect_async(m_client, to.numeric.c_str(), b.port,
                                                   m_settings.keepaliveSeconds);
    if (rc != MOSQ_ERR_SUCCESS) {
        cause = rc == MOSQ_ERR_ERRNO ? std::string(std::strerror(errno)) : mosquitto_strerror(rc);
        return false;
    }
    return true;
}

void MqttLink::run() {
    const MqttBroker& b = m_settings.broker;
    std::string lastCause;
    while (!stopping()) {
        // Resolved afresh at every try: the broker may have moved.
        std::string cause;
        m_answered = false;
        if (connectOnce(cause)) {
            // The network loop until the connection breaks or stop() says goodbye. Its wait
            // is long once connected: libmosquitto wakes it for the keepalive and for every
            // message queued. Before the broker's answer it is bounded by the wait for it.
            const auto answerBy = std::chrono::steady_clock::now() + connackWait();
            int loop = MOSQ_ERR_SUCCESS;
            bool silent = false;
            while (loop == MOSQ_ERR_SUCCESS && !stopping()) {
                int waitMs = 3600 * 1000;
                if (!m_answered) {
                    const auto left = answerBy - std::chrono::steady_clock::now();
                    if (left <= std::chrono::steady_clock::duration::zero())
                        break;
                    waitMs = static_cast<int>(
                        std::chrono::ceil<std::chrono::milliseconds>(left).count());
                } else if (m_connected) {
                    // libmosquitto itself gives up only two keepalives after the broker's
                    // last word; the broker is held to 1.5, as it holds its clients.
                    const long long left = m_lastHeardMs + silenceLimitMs() - nowMs();
                    if (left <= 0) {
                        silent = true;
                        break;
                    }
                    waitMs = static_cast<int>(std::min(left, 1000LL));
                }
                loop = mosquitto_loop(m_client, waitMs, 1);
            }
            if (stopping()) {
                sendGoodbye(m_client); // the one stop() queued
                return;
            }
            if (silent) {
                const int halves = m_settings.keepaliveSeconds * 3;
                cause = "sent nothing for " + std::to_string(halves / 2) +
                        (halves % 2 ? ".5" : "") +
                        " s, 1.5 keepalives; the connection is taken as lost";
                // No goodbye: the broker, if it is there at all, is to send the Last Will.
                ::shutdown(mosquitto_socket(m_client), SHUT_RDWR);
                mosquitto_loop(m_client, 100, 1);
            } else if (loop == MOSQ_ERR_SUCCESS) {
                cause = "accepted the connection but did not answer it within " +
                        std::to_string(connackWait().count()) + " s";
                mosquitto_disconnect(m_client);
                sendGoodbye(m_client);
            } else {
                cause = loop == MOSQ_ERR_ERRNO       ? std::string(std::strerror(errno))
                        : loop == MOSQ_ERR_KEEPALIVE ? "did not answer the keepalive"
                                                     : mosquitto_strerror(loop);
            }
        }
        if (m_connected.exchange(false))
            lastCause.clear();
        if (cause != lastCause)
            notice("mqtt: " + brokerName(b) + ": " + cause + "; trying again, after 1 s " +
                   "up to every 60 s");
        lastCause = cause;
        if (!backOff())
            return;
    }
}

long long MqttLink::silenceLimitMs() const {
    return m_settings.keepaliveSeconds * 1500LL;
}

std::chrono::seconds MqttLink::connackWait() const {
    return std::min(kLongestConnackWait, std::chrono::seconds(m_settings.keepaliveSeconds - 1));
}

std::optional<int> MqttLink::publish(const std::string& topic, const std::string& payload,
                                     bool retain) {
    int mid = 0;
    const int rc = mosquitto_publish(m_client, &mid, topic.c_str(),
                                     static_cast<int>(payload.size()), payload.data(), 1, retain);
    if (rc != MOSQ_ERR_SUCCESS)
        return std::nullopt;
    return mid;
}

bool MqttLink::subscribe(const std::string& topic) {
    return mosquitto_subscribe(m_client, nullptr, topic.c_str(), 1) == MOSQ_ERR_SUCCESS;
}

void MqttLink::stop() {
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    // The goodbye wakes the network loop; the broker then keeps the Last Will to itself.
    mosquitto_disconnect(m_client);
    m_thread.join();
}

} // namespace ht2207k::outputs
