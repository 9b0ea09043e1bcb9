#include "cli/commands.h"

#include "cli/exit_status.h"
#include "cli/message_text.h"
#include "cli/mqtt_setup.h"
#include "cli/output_event_text.h"
#include "cli/session.h"
#include "cli/stop_signal.h"
#include "outputs/mqtt_link.h"
#include "outputs/standard_output.h"

#include <set>

namespace ht2207k::cli {

using namespace line;
using namespace outputs;

namespace {

using Clock = std::chrono::steady_clock;

// The broker gets this long to take the connection and confirm every clear.
constexpr auto kBrokerWait = std::chrono::seconds(30);

// The clears in flight: each topic's empty retained message, sent again on a new connection.
class Clearing {
public:
    Clearing(MqttLink& link, std::vector<std::string> topics)
        : m_link(link), m_topics(std::move(topics)) {}

    // From the link's events, as the waits below serve it.
    void connected() {
        m_pending.clear();
        for (const std::string& topic : m_topics)
            if (const std::optional<int> mid = m_link.publish(topic, "", true))
                m_pending.insert(*mid);
        m_sent = m_pending.size() == m_topics.size();
    }
    void published(int mid) { m_pending.erase(mid); }

    // True once the broker has every clear; false at the bound or on a stop.
    bool waitUntilDone() {
        WaitSource* const link[] = {&m_link};
        return serveUntil(
            Clock::now() + kBrokerWait, link, [this] { return m_sent && m_pending.empty(); },
            stopFd());
    }

private:
    MqttLink& m_link;
    const std::vector<std::string> m_topics;
    std::set<int> m_pending;
    bool m_sent = false;
};

} // namespace

int runUnpublish(const GlobalOptions& options, const UnpublishOptions& unpublish) {
    std::string error;
    const std::optional<std::string> password = mqttPassword(unpublish.mqtt, error);
    if (error.empty())
        error = mqttCaFileProblem(unpublish.mqtt);
    const std::optional<MqttLine> line =
        error.empty() ? mqttLineOf(unpublish.mqtt, lineLabel(options), options.addresses, error)
                      : std::nullopt;
    if (!line) {
        printError(error);
        return kExitUsage;
    }
    const std::vector<std::string> topics = mqttRetainedTopics(*line, options.addresses);

    MqttLink link;
    Clearing clearing(link, topics);
    MqttLink::Settings settings;
    settings.broker = unpublish.mqtt.broker;
    settings.password = password;
    settings.caFile = unpublish.mqtt.caFile;
    // Not the gateway's own id, which a broker would push off should it still run.
    settings.clientId = mqttClientId(*line) + "-unpublish";
    if (const LinkCause cause = link.start(
            settings,
            {[&] { clearing.connected(); }, {}, [&](int mid) { clearing.published(mid); }, {}});
        cause.kind != LinkCause::None) {
        printError(said("--mqtt: {1}", {linkCauseText(cause)}));
        return kExitUsage;
    }
    const bool done = clearing.waitUntilDone();
    link.stop();
    if (stopRequested())
        return stoppedStatus(said("the line's retained topics may be cleared in part only"));
    if (!done) {
        printError(said("mqtt: {1} did not take and confirm every clear within {2} s; run "
                        "unpublish again",
                        {unpublish.mqtt.url, std::to_string(kBrokerWait.count())}));
        return kExitNoReply;
    }
    std::string out;
    for (const std::string& topic : topics)
        out += topic + "\n";
    writeOut(out);
    return kExitDone;
}

} // namespace ht2207k::cli
