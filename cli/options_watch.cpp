/*
 * Declares the watch subcommand and checks its interval, count, output file and MQTT settings.
 * Values that need parsing wait as text in a shared WatchTexts, while the Prometheus path goes
 * straight into a shared WatchOptions. After parsing, the check copies that WatchOptions into the
 * Invocation and then fills in the parsed values. checkFileFormat also serves other subcommands
 * that write a file.
 */
#include "cli/message_text.h"
#include "cli/verb_options.h"
#include "outputs/utf8_text.h"

#include <memory>
#include <string>

namespace ht2207k::cli {

using namespace outputs;

namespace {

// The defaults are kept as text, so they pass through the same parsers as typed values. count has
// none: its absence is read from countGiven.
struct WatchTexts {
    std::string interval = "1000", count, file;
    std::string mqttQueue = "10000", mqttKeepalive = "60";
    bool noDiscovery = false, waitForPort = false;
    MqttBrokerTexts mqtt;
    CLI::Option* countGiven = nullptr;
};

// CLI11 keeps references into both t and into, so neither may move or be destroyed before parsing
// ends.
void addOutputOptions(CLI::App* watch, WatchTexts& t, WatchOptions& into) {
    watch->add_option("-o,--output", t.file, "also append the readings to FILE")->type_name("FILE");
    watch
        ->add_option("--prometheus", into.prometheusFile,
                     "rewrite FILE after every cycle as a node_exporter textfile")
        ->type_name("FILE");
    addMqttBrokerOptions(watch, t.mqtt);
    watch
        ->add_option("--mqtt-queue", t.mqttQueue,
                     "readings held while the broker is away, 1 to 1000000, the oldest "
                     "dropped first; default 10000")
        ->type_name("N");
    watch
        ->add_option("--mqtt-keepalive", t.mqttKeepalive,
                     "seconds, 5 to 3600; the broker says offline after 1.5 times that; "
                     "default 60")
        ->type_name("S");
    watch->add_flag("--no-discovery", t.noDiscovery, "send no Home Assistant discovery configs");
}

void checkMqttOptions(const WatchTexts& t, const MqttBrokerTexts& global, MqttOptions& mqtt,
                      ValueChecks& c) {
    // Set before the early return below, so the flag is carried over even without a broker. The
    // queue and keepalive texts are parsed only when there is a URL; without one, a bad
    // --mqtt-queue raises no message.
    mqtt.discovery = !t.noDiscovery;
    checkMqttBroker(global, t.mqtt, mqtt, c);
    if (mqtt.url.empty())
        return;
    c.take(mqtt.queue, [&](std::string& e) -> std::optional<std::size_t> {
        const auto n = parseCountIn(t.mqttQueue, "--mqtt-queue", 1, 1000000, e);
        // The lower limit of 1 makes the change from long to an unsigned size lossless.
        return n ? std::optional<std::size_t>(*n) : std::nullopt;
    });
    c.take(mqtt.keepaliveSeconds, [&](std::string& e) -> std::optional<int> {
        const auto n = parseCountIn(t.mqttKeepalive, "--mqtt-keepalive", 5, 3600, e);
        // The upper limit of 3600 keeps the narrowing to int lossless.
        return n ? std::optional<int>(static_cast<int>(*n)) : std::nullopt;
    });
}

} // namespace

// -o readings.csv writes CSV without -f csv; -f json -o readings.csv is a slip.
void checkFileFormat(const std::string& file, GlobalOptions& global, ValueChecks& c) {
    const std::optional<Format> named = formatOfFile(file);
    if (!named)
        return;
    // The format is changed for the whole invocation, so a caller that restricts formats has to
    // test them after this call. formatGiven stays false, as the user did not name a format.
    if (!global.formatGiven)
        global.format = *named;
    else if (global.format != *named)
        c.fail(
            said("--output {1} names {2} by its extension, but --format is {3}; give the one "
                 "that is meant, or another extension",
                 {file, std::string(formatName(*named)), std::string(formatName(global.format))}));
}

VerbOptions addWatchOptions(CLI::App& app, const MqttBrokerTexts& mqtt) {
    auto t = std::make_shared<WatchTexts>();
    // The outputs' values go straight into these, then into the Invocation once checked.
    auto outputs = std::make_shared<WatchOptions>();
    CLI::App* watch = app.add_subcommand("watch", "a reading of every address each cycle until "
                                                  "the count or Ctrl-C; a summary at the end");
    watch
        ->add_option("-i,--interval", t->interval,
                     "ms from the start of one cycle to the next, 0 (back to back) to 3600000; "
                     "default 1000")
        ->type_name("MS");
    t->countGiven =
        watch->add_option("-n,--count", t->count, "cycles (answered or not)")->type_name("COUNT");
    watch->add_flag("--wait-for-port", t->waitForPort,
                    "wait for a device missing at the start, as for one pulled during the watch");
    addOutputOptions(watch, *t, *outputs);
    return {watch, [t, outputs, &mqtt](Invocation& inv, ValueChecks& c) {
                inv.verb = Invocation::Watch;
                // The copy must come first, because it replaces the whole struct and would wipe
                // out the fields set below. The shared originals stay unchanged, which also lets
                // mark-down run this same check.
                inv.watch = *outputs;
                c.take(inv.watch.intervalMs,
                       [&](std::string& e) { return parseInterval(t->interval, e); });
                // Without --count nothing is parsed, and inv.watch.count keeps the value copied
                // above.
                if (t->countGiven->count() > 0)
                    c.take(inv.watch.count,
                           [&](std::string& e) { return parseCount(t->count, e); });
                inv.watch.file = t->file;
                inv.watch.waitForPort = t->waitForPort;
                checkFileFormat(inv.watch.file, inv.global, c);
                checkMqttOptions(*t, mqtt, inv.watch.mqtt, c);
            }};
}

} // namespace ht2207k::cli
