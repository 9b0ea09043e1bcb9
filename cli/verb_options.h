#pragma once

#include "cli/command_line.h"
#include "cli/value_checks.h"

#include <CLI/CLI.hpp>

#include <functional>
#include <optional>
#include <string>

namespace ht2207k::cli {

// One verb of the command line: its CLI11 subcommand with the verb's own options, and the
// check that turns the texts given into the verb's part of the Invocation once CLI11 has
// split the command line. Each verb's options live in a file of their own.
struct VerbOptions {
    CLI::App* command = nullptr;
    std::function<void(Invocation&, ValueChecks&)> check;
    // The verb's own words for a CLI11 error in its part of the command line, or nothing to
    // keep CLI11's.
    std::function<std::optional<std::string>(const CLI::ParseError&)> explain = {};
};

// The broker's options, given before the verb (watch and unpublish alike, so that one config
// file serves both) or after it, where the verb's own win.
struct MqttBrokerTexts {
    struct {
        std::string url, passwordFile, caFile, prefix = "ht2207k";
    } values;
    CLI::Option *url = nullptr, *passwordFile = nullptr, *caFile = nullptr, *prefix = nullptr;
};
void addMqttBrokerOptions(CLI::App* app, MqttBrokerTexts& t);
// The broker's part of `into`, from `own` where given there, else from `global`; checked.
void checkMqttBroker(const MqttBrokerTexts& global, const MqttBrokerTexts& own,
                     outputs::MqttOptions& into, ValueChecks& c);

// -o FILE's extension as the format where -f was not given; a slip where it names another.
void checkFileFormat(const std::string& file, GlobalOptions& global, ValueChecks& c);

// For the verbs that talk to one sensor: fails when -a named several.
void checkOneAddress(const Invocation& inv, ValueChecks& c);

VerbOptions addPortsOptions(CLI::App& app);
VerbOptions addReadOptions(CLI::App& app);
VerbOptions addWatchOptions(CLI::App& app, const MqttBrokerTexts& mqtt);
VerbOptions addSetOptions(CLI::App& app);
VerbOptions addFindOptions(CLI::App& app);
VerbOptions addCalibrateOptions(CLI::App& app);
VerbOptions addDiagOptions(CLI::App& app);
VerbOptions addMonitorOptions(CLI::App& app);
VerbOptions addUnpublishOptions(CLI::App& app, const MqttBrokerTexts& mqtt);
// mark-down takes the watch's options: the watch's check, then its own.
VerbOptions addMarkDownOptions(CLI::App& app, const VerbOptions& watch);

} // namespace ht2207k::cli
