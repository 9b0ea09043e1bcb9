/*
 * Registers the MQTT broker options on an app and, after parsing, merges two sets of them into one
 * MqttOptions. Each value is settled separately, the subcommand's own before the global one, and
 * then the URL and the topic prefix are checked.
 */
#include "cli/verb_options.h"

#include "cli/error_text.h"
#include "outputs/mqtt_messages.h"

namespace ht2207k::cli {

using namespace outputs;

// CLI11 keeps references to the strings in t, so t must stay at the same address until parsing is
// over.
void addMqttBrokerOptions(CLI::App* app, MqttBrokerTexts& t) {
    t.url = app->add_option(
                   "--mqtt", t.values.url,
                   "the MQTT broker at mqtt://[user@]host[:port] or mqtts://…: watch publishes "
                   "there, unpublish clears the line there")
                ->type_name("URL");
    t.passwordFile =
        app->add_option("--mqtt-password-file", t.values.passwordFile,
                        "the broker password, the file's first line; else HT2207K_MQTT_PASSWORD")
            ->type_name("FILE");
    t.caFile =
        app->add_option("--mqtt-cafile", t.values.caFile,
                        "the CA certificates that sign an mqtts:// broker's; default the system's")
            ->type_name("FILE");
    t.prefix =
        app->add_option("--mqtt-prefix", t.values.prefix, "first topic level; default ht2207k")
            ->type_name("TOPIC");
}

void checkMqttBroker(const MqttBrokerTexts& global, const MqttBrokerTexts& own, MqttOptions& into,
                     ValueChecks& c) {
    // An option given with empty text still wins over the global value, since count() decides and
    // not the text. The null test covers a set whose options were not registered.
    const auto pick = [](CLI::Option* given, const std::string& mine, const std::string& theirs) {
        return given && given->count() > 0 ? mine : theirs;
    };
    into.url = pick(own.url, own.values.url, global.values.url);
    into.passwordFile = pick(own.passwordFile, own.values.passwordFile, global.values.passwordFile);
    into.caFile = pick(own.caFile, own.values.caFile, global.values.caFile);
    into.prefix = pick(own.prefix, own.values.prefix, global.values.prefix);
    // Without a broker the prefix is not checked either.
    if (into.url.empty())
        return;
    c.take(into.broker, [&](std::string& e) {
        // parseMqttUrl reports the reason through fault, which mqttUrlText turns into the message;
        // the empty broker is then returned along with it.
        MqttUrlFault fault = MqttUrlFault::None;
        std::optional<MqttBroker> broker = parseMqttUrl(into.url, fault);
        if (!broker)
            e = mqttUrlText(into.url, fault);
        return broker;
    });
    // Its length is checked once the host and the line's name are known too.
    if (const MqttPrefixProblem problem = mqttPrefixProblem({into.prefix, "", ""}, {});
        !problem.ok())
        c.fail(mqttPrefixText(problem));
}

} // namespace ht2207k::cli
