#include "outputs/mqtt_link.h"

#include "outputs/output_event.h"

#include <mosquitto.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <pthread.h>
#include <string_view>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ht2207k::outputs {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds kFirstDelay{1}, kLongestDelay{60};
// Each address of the broker gets this long to take the TCP connection.
constexpr std::chrono::milliseconds kProbeLimit{10000};
// The broker's answer to the connection (CONNACK) is awaited this long at most, and less
// than a keepalive, after which libmosquitto would give up in words of its own.
constexpr std::chrono::seconds kLongestConnackWait{10};
// A goodbye still being written is given this long.
constexpr std::chrono::milliseconds kGoodbyeWait{300};
// libmosquitto keeps its clock in whole seconds: its keepalive check is not asked again
// sooner than this, should the link's own reckoning of its times be early.
constexpr std::chrono::seconds kCheckEvery{1};
// Reads of the socket in one turn at most; each takes what one packet or more that came.
constexpr int kReadsAtOnce = 1000;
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

std::string brokerName(const MqttBroker& b) {
    return (b.tls ? "mqtts://" : "mqtt://") + b.host + ":" + std::to_string(b.port);
}

LinkCause causeOf(int rc, int error) {
    if (rc == MOSQ_ERR_ERRNO)
        return {.kind = LinkCause::System, .error = error};
    if (rc == MOSQ_ERR_KEEPALIVE)
        return {.kind = LinkCause::Keepalive, .code = rc};
    return {.kind = LinkCause::Mosquitto, .code = rc};
}

OutputEvent brokerEvent(OutputEvent::Kind kind, const MqttBroker& broker) {
    OutputEvent event;
    event.kind = kind;
    event.subject = brokerName(broker);
    return event;
}

} // namespace

MqttLink::MqttLink() {
    useLibrary();
}

MqttLink::~MqttLink() {
    stop();
    if (m_client)
        mosquitto_destroy(m_client);
    if (m_probeDone >= 0)
        ::close(m_probeDone);
}

LinkCause MqttLink::start(const Settings& settings, Events events) {
    m_settings = settings;
    m_events = std::move(events);
    for (const auto step : {&MqttLink::makeClient, &MqttLink::useCredentials, &MqttLink::useTls})
        if (const LinkCause cause = (this->*step)(); cause.kind != LinkCause::None)
            return cause;
    useWill();
    listen();
    m_probeDone = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_probeDone < 0)
        return {.kind = LinkCause::NoEventFd, .error = errno};
    beginTry();
    return {};
}

LinkCause MqttLink::makeClient() {
    m_client = mosquitto_new(m_settings.clientId.c_str(), true, this);
    if (!m_client)
        return {.kind = LinkCause::NoClient};
    // What is handed to libmosquitto is bounded by its user (MqttOutput's window of readings,
    // unpublish's clears), and its acknowledgements are read only as often as the program's
    // waits get round to the link: libmosquitto's own limit of 20 in flight would hold the
    // rest of a cycle's readings back until then, so it is lifted.
    mosquitto_max_inflight_messages_set(m_client, 0);
    m_logPrefix = "Client " + m_settings.clientId + " ";
    return {};
}

LinkCause MqttLink::useCredentials() {
    const MqttBroker& b = m_settings.broker;
    if (b.user.empty())
        return {};
    const char* password = m_settings.password ? m_settings.password->c_str() : nullptr;
    if (mosquitto_username_pw_set(m_client, b.user.c_str(), password) != MOSQ_ERR_SUCCESS)
        return {.kind = LinkCause::UserRefused};
    return {};
}

LinkCause MqttLink::useTls() {
    if (!m_settings.broker.tls)
        return {};
    const char* file = m_settings.caFile.empty() ? nullptr : m_settings.caFile.c_str();
    const char* folder = file ? nullptr : "/etc/ssl/certs";
    if (const int rc = mosquitto_tls_set(m_client, file, folder, nullptr, nullptr, nullptr);
        rc != MOSQ_ERR_SUCCESS)
        return {.kind = LinkCause::CaCertificates, .code = rc};
    // The broker's certificate must chain to those CAs and name the host.
    mosquitto_tls_opts_set(m_client, kVerifyPeer, nullptr, nullptr);
    mosquitto_tls_insecure_set(m_client, false);
    return {};
}

void MqttLink::useWill() {
    if (!m_settings.willTopic.empty())
        mosquitto_will_set(m_client, m_settings.willTopic.c_str(),
                           static_cast<int>(m_settings.willPayload.size()),
                           m_settings.willPayload.data(), 1, true);
}

void MqttLink::listen() {
    mosquitto_connect_callback_set(m_client, [](mosquitto*, void* self, int rc) {
        static_cast<MqttLink*>(self)->onConnack(rc);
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
    mosquitto_log_callback_set(m_client, [](mosquitto*, void* self, int, const char* text) {
        static_cast<MqttLink*>(self)->onLog(text);
    });
    mosquitto_message_callback_set(
        m_client, [](mosquitto*, void* self, const mosquitto_message* m) {
            auto* link = static_cast<MqttLink*>(self);
            if (link->m_events.message && m->topic)
                link->m_events.message(
                    m->topic, std::string(static_cast<const char*>(m->payload),
                                          static_cast<std::size_t>(std::max(m->payloadlen, 0))));
        });
}

void MqttLink::onConnack(int rc) {
    // Answered, yes or no: the wait for the answer is over.
    m_answerBy = Clock::time_point::max();
    if (rc != 0) {
        OutputEvent refused = brokerEvent(OutputEvent::BrokerRefuses, m_settings.broker);
        refused.code = rc;
        notice(refused);
        return;
    }
    m_state = State::Connected;
    m_delay = kFirstDelay;
    m_heard = m_read = Clock::now();
    m_pinged = {};
    m_connected = true;
    notice(brokerEvent(OutputEvent::BrokerConnected, m_settings.broker));
    if (m_events.connected)
        m_events.connected();
}

// libmosquitto tells of a PINGRESP only in its log, and keeps its keepalive times to itself;
// every packet it sends or reads is logged as "Client ID sending …" or "… received …", which
// is how the link knows when the broker last spoke and when the keepalive check is due.
void MqttLink::onLog(const char* text) {
    if (!text || std::strncmp(text, m_logPrefix.c_str(), m_logPrefix.size()) != 0)
        return;
    const std::string_view what(text + m_logPrefix.size());
    const auto now = Clock::now();
    if (what.starts_with("received ")) {
        m_heard = m_read = now;
    } else if (what.starts_with("sending ")) {
        m_sent = now;
        // libmosquitto gives the broker a keepalive from its ping on.
        if (what.starts_with("sending PINGREQ"))
            m_read = m_pinged = now;
    }
}

// libmosquitto's *_async connect takes the first address whose non-blocking connect() is
// under way and never tries the next (net__try_connect_tcp): with localhost as ::1 and
// 127.0.0.1 and a broker on the second alone, it would wait on ::1 for ever. So the addresses
// are tried here first, in order, each within a bound, and libmosquitto is sent to the one
// that answered: by its number for mqtt://, while mqtts:// must keep the name, which the
// broker's certificate is checked against; there a bind to the answering family's wildcard
// makes libmosquitto pass over the addresses of the other family. (Two addresses of one
// family, the first refusing, still reach libmosquitto's first for mqtts://.)
//
// The probe resolves the name and waits on connect(), up to 10 s an address, so it runs on a
// worker of its own while the program's waits go on; nothing else touches the client then.
void MqttLink::beginTry() {
    m_state = State::Probing;
    m_stopProbe = false;
    // The stop signals go to the program's own thread: the worker starts with them blocked.
    sigset_t stops, before;
    sigemptyset(&stops);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&stops, signal);
    pthread_sigmask(SIG_BLOCK, &stops, &before);
    m_probe = std::thread(&MqttLink::probeAndConnect, this);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void MqttLink::probeAndConnect() {
    const MqttBroker& b = m_settings.broker;
    m_probed = probeBroker(b.host, b.port, kProbeLimit, [this] { return m_stopProbe.load(); });
    m_connectRc = MOSQ_ERR_NO_CONN;
    if (m_probed.answered && !m_stopProbe) {
        const BrokerProbe::Address& to = *m_probed.answered;
        const int keepalive = m_settings.keepaliveSeconds;
        m_connectRc =
            b.tls ? mosquitto_connect_bind_async(m_client, b.host.c_str(), b.port, keepalive,
                                                 to.family == AF_INET6 ? "::" : "0.0.0.0")
                  : mosquitto_connect_async(m_client, to.numeric.c_str(), b.port, keepalive);
        m_connectErrno = errno;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_probeDone, &one, sizeof one);
}

void MqttLink::endProbe() {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(m_probeDone, &count, sizeof count);
    m_probe.join();
    for (const BrokerProbe::Refusal& refusal : m_probed.refusals)
        if (std::find(m_lastRefusals.begin(), m_lastRefusals.end(), refusal) ==
            m_lastRefusals.end()) {
            OutputEvent refused = brokerEvent(OutputEvent::AddressRefuses, m_settings.broker);
            refused.address = refusal.numeric;
            refused.cause = refusal.cause;
            notice(refused);
        }
    m_lastRefusals = m_probed.refusals;
    if (!m_probed.answered)
        return endTry(m_probed.failure);
    if (m_connectRc != MOSQ_ERR_SUCCESS)
        return endTry(causeOf(m_connectRc, m_connectErrno));
    m_state = State::Answering;
    m_answerBy = Clock::now() + connackWait();
    m_sent = m_read = Clock::now();
}

// The try is over, the cause said once while it lasts; the next one after the back-off.
void MqttLink::endTry(const LinkCause& cause) {
    if (m_connected) {
        m_connected = false;
        m_lastCause = {};
    }
    if (cause != m_lastCause) {
        OutputEvent failed = brokerEvent(OutputEvent::TryFailed, m_settings.broker);
        failed.cause = cause;
        failed.after = kFirstDelay;
        failed.longest = kLongestDelay;
        notice(failed);
    }
    m_lastCause = cause;
    m_state = State::Waiting;
    m_retryAt = Clock::now() + m_delay;
    m_delay = std::min(m_delay * 2, kLongestDelay);
}

WaitSource::Interest MqttLink::interest() {
    switch (m_state) {
    case State::Probing:
        return {m_probeDone, POLLIN, Clock::time_point::max()};
    case State::Answering:
    case State::Connected: {
        const short events = POLLIN | (mosquitto_want_write(m_client) ? POLLOUT : 0);
        const Clock::time_point due =
            m_state == State::Answering ? m_answerBy : std::min(miscDue(), silenceDue());
        return {mosquitto_socket(m_client), events, due};
    }
    case State::Waiting:
        return {-1, 0, m_retryAt};
    case State::Idle:
    case State::Stopped:
        break;
    }
    return {};
}

void MqttLink::serve(short revents) {
    switch (m_state) {
    case State::Probing:
        if (revents != 0)
            endProbe();
        return;
    case State::Waiting:
        if (Clock::now() >= m_retryAt)
            beginTry();
        return;
    case State::Answering:
    case State::Connected:
        serveSocket(revents);
        return;
    case State::Idle:
    case State::Stopped:
        return;
    }
}

// What mosquitto_loop() does after its select(): read what came (a TLS handshake goes on
// there too), write what waits, and the keepalive check when it is due.
void MqttLink::serveSocket(short revents) {
    int rc = MOSQ_ERR_SUCCESS;
    // mosquitto_loop_read may stop after one packet (it takes a stale EAGAIN in errno for
    // the end of what came, and one a callback's publish left there), so it is called again
    // while the socket has more, within a bound that leaves the line its turn.
    for (int i = 0; revents != 0 && rc == MOSQ_ERR_SUCCESS && i < kReadsAtOnce; ++i) {
        errno = 0;
        rc = mosquitto_loop_read(m_client, 1);
        pollfd more{mosquitto_socket(m_client), POLLIN, 0};
        if (more.fd < 0 || poll(&more, 1, 0) <= 0)
            break;
    }
    if (rc == MOSQ_ERR_SUCCESS && mosquitto_socket(m_client) >= 0 && mosquitto_want_write(m_client))
        rc = mosquitto_loop_write(m_client, 1);
    const auto now = Clock::now();
    if (rc == MOSQ_ERR_SUCCESS && mosquitto_socket(m_client) >= 0 && m_state == State::Connected &&
        now >= miscDue()) {
        m_checked = now;
        rc = mosquitto_loop_misc(m_client);
    }
    if (rc != MOSQ_ERR_SUCCESS || mosquitto_socket(m_client) < 0)
        return endTry(causeOf(rc, errno));
    checkTimes(now);
}

void MqttLink::checkTimes(Clock::time_point now) {
    if (m_state == State::Answering && now >= m_answerBy) {
        sayGoodbye();
        return endTry({.kind = LinkCause::NoConnack, .time = connackWait()});
    }
    if (m_state == State::Connected && now >= silenceDue())
        dropSilent();
}

void MqttLink::dropSilent() {
    // No goodbye: the broker, if it is there at all, is to send the Last Will.
    ::shutdown(mosquitto_socket(m_client), SHUT_RDWR);
    mosquitto_loop_read(m_client, 1);
    endTry({.kind = LinkCause::Silent,
            .time = std::chrono::milliseconds(m_settings.keepaliveSeconds * 1500LL)});
}

// The keepalive check is due a keepalive after libmosquitto last sent or read a packet, as
// it reckons (mosquitto__check_keepalive).
MqttLink::Clock::time_point MqttLink::miscDue() const {
    const auto keepalive = std::chrono::seconds(m_settings.keepaliveSeconds);
    return std::max(std::min(m_sent, m_read) + keepalive, m_checked + kCheckEvery);
}

// libmosquitto itself gives up only two keepalives after the broker's last word; the broker is
// held to 1.5, as it holds its clients, and to half a keepalive after a ping: a ping the
// program's waits sent late is given its time.
MqttLink::Clock::time_point MqttLink::silenceDue() const {
    const auto half = std::chrono::milliseconds(m_settings.keepaliveSeconds * 500LL);
    return std::max(m_heard + 3 * half, m_pinged + half);
}

std::chrono::seconds MqttLink::connackWait() const {
    return std::min(kLongestConnackWait, std::chrono::seconds(m_settings.keepaliveSeconds - 1));
}

std::optional<int> MqttLink::publish(const std::string& topic, const std::string& payload,
                                     bool retain) {
    if (m_state != State::Connected)
        return std::nullopt;
    int mid = 0;
    const int rc = mosquitto_publish(m_client, &mid, topic.c_str(),
                                     static_cast<int>(payload.size()), payload.data(), 1, retain);
    if (rc != MOSQ_ERR_SUCCESS)
        return std::nullopt;
    return mid;
}

bool MqttLink::subscribe(const std::string& topic) {
    return m_state == State::Connected &&
           mosquitto_subscribe(m_client, nullptr, topic.c_str(), 1) == MOSQ_ERR_SUCCESS;
}

// DISCONNECT, so the broker keeps the Last Will to itself; libmosquitto closes the socket
// once it is written, which is waited for within a bound.
void MqttLink::sayGoodbye() {
    if (mosquitto_disconnect(m_client) != MOSQ_ERR_SUCCESS)
        return;
    const auto until = Clock::now() + kGoodbyeWait;
    while (mosquitto_socket(m_client) >= 0 && mosquitto_want_write(m_client) &&
           Clock::now() < until) {
        pollfd p{mosquitto_socket(m_client), POLLOUT, 0};
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
        if (poll(&p, 1, static_cast<int>(left.count())) > 0 &&
            mosquitto_loop_write(m_client, 1) != MOSQ_ERR_SUCCESS)
            break;
    }
}

void MqttLink::stop() {
    switch (m_state) {
    case State::Probing:
        m_stopProbe = true;
        m_probe.join();
        break;
    case State::Answering:
    case State::Connected:
        sayGoodbye();
        break;
    case State::Idle:
    case State::Waiting:
    case State::Stopped:
        break;
    }
    m_state = State::Stopped;
}

} // namespace ht2207k::outputs
