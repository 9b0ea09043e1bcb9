/*
 * Declares the unpublish subcommand, which takes its own broker options and falls back on the
 * global ones. Its check merges both sets and insists on a URL from either.
 */
#include "cli/message_text.h"
#include "cli/verb_options.h"

#include <memory>

namespace ht2207k::cli {

using namespace outputs;

VerbOptions addUnpublishOptions(CLI::App& app, const MqttBrokerTexts& mqtt) {
    auto own = std::make_shared<MqttBrokerTexts>();
    CLI::App* unpublish = app.add_subcommand(
        "unpublish", "clear the line's retained Home Assistant configs and availability from the "
                     "MQTT broker, for a line taken out of service; opens no port");
    addMqttBrokerOptions(unpublish, *own);
    // The global texts are captured by reference, so they must outlive this check; own is shared
    // and kept alive by it.
    return {unpublish, [own, &mqtt](Invocation& inv, ValueChecks& c) {
                inv.verb = Invocation::Unpublish;
                checkMqttBroker(mqtt, *own, inv.unpublish.mqtt, c);
                if (inv.unpublish.mqtt.url.empty())
                    c.fail(said("unpublish needs --mqtt URL, the broker to clear the line from"));
            }};
}

} // namespace ht2207k::cli
