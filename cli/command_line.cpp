/*
 * Turns the arguments into either a checked Invocation or the text and exit status to print
 * instead. CLI11 first splits the line and leaves most global values as raw text; a second pass
 * then converts those texts through ValueChecks, the globals before the chosen verb's own options.
 * The options must all be registered before the config files are checked, and those must pass
 * before the arguments are parsed. A fault at any stage leaves the invocation empty and sets
 * status 2, while help and version texts keep status 0.
 */
#include "cli/command_line.h"

#include "cli/config_options.h"
#include "cli/message_text.h"
#include "cli/parse_error_text.h"
#include "cli/unknown_command.h"
#include "cli/verb_options.h"
#include "outputs/secret_text.h"
#include "words/catalogue.h"
#include "words/help_formatter.h"

#include <CLI/CLI.hpp>

#include <algorithm>

namespace ht2207k::cli {

using namespace outputs;

namespace {

// Scripts rely on these numbers: the 2 listed here is the status set in usageError and after the
// value checks below, so they have to change together.
const char* const kFooter = N_(R"(
Exit status: 0 done, 2 bad usage or value (nothing written), 3 the port cannot be opened,
4 no valid reply after the retries or a write refused (find: no sensor), 5 a write was
answered but reading back does not show it (calibrate: the readings did not move by the
step, the old offsets are back), 6 diag found something wrong with the line, 1 output that
did not reach standard output or the watch -o file (mark-down: the textfile), 130 or 143
stopped by Ctrl-C or by SIGTERM or SIGHUP.

Examples:
  ht2207k-cli ports
  ht2207k-cli -p /dev/ttyUSB0 read
  ht2207k-cli -p COM2 -f csv watch -i 60000 -o drift.csv
  ht2207k-cli -p /dev/ttyUSB0 -a 1-5 watch -i 10000 --prometheus /run/ht2207k/line1.prom
  ht2207k-cli -a 1,7 -f influx watch --mqtt mqtt://gateway@broker.local
  ht2207k-cli --config /etc/ht2207k/line1.conf watch
  ht2207k-cli -a 1-5 --name line1 --mqtt mqtt://gateway@broker.local unpublish
  ht2207k-cli --config /etc/ht2207k/line1.conf mark-down
  ht2207k-cli -p /dev/ttyUSB0 find
  ht2207k-cli -a 7 calibrate --temperature 23.40 --humidity 51.0
  ht2207k-cli set temperature-offset -0.25
  ht2207k-cli -p /dev/ttyUSB0 -a 7 diag -n 500
  ht2207k-cli -p /dev/ttyUSB1 -f json monitor -o bus.json
)");

// The global options' raw texts, checked once CLI11 has split the command line.
struct GlobalTexts {
    // The defaults are texts too, so they run through the same parsers as typed values. The help
    // texts below repeat them and must be kept in step.
    std::string port = "COM1", baud = "9600", timeout = "500", retries = "2", format = "text";
    std::string name;
    // Points to an option owned by the CLI::App, so it may be used only while that app lives. Its
    // count() tells a given value from a default one, which the text cannot: a typed "--baud 9600"
    // looks just like the default.
    CLI::Option* nameGiven = nullptr;
    // Stays empty when no -a is given; checkGlobalOptions fills in address 1 itself, so that
    // addressGiven can still tell the two cases apart.
    std::vector<std::string> addresses;
    CLI::Option* formatGiven = nullptr;
    CLI::Option* baudGiven = nullptr;
};

// CLI11 keeps references to the fields of t and global and writes them during app.parse, so both
// must outlive the parse. The audit, operator and flag values go straight into global, without
// passing through GlobalTexts.
void addGlobalOptions(CLI::App& app, GlobalTexts& t, GlobalOptions& global) {
    app.add_option("-p,--port", t.port,
                   "a device path (/dev/ttyUSB0, a pty or a link to one) or COMn, resolved as the "
                   "window resolves it (HT2207K_COMn, else the system's n-th port, USB first, the "
                   "system console left out); default COM1")
        ->type_name("PORT");
    t.nameGiven =
        app.add_option("--name", t.name,
                       "the line's name in MQTT topics, the Prometheus port label and the influx "
                       "port tag; default the last part of --port")
            ->type_name("NAME");
    t.baudGiven = app.add_option("-b,--baud", t.baud, "2400, 4800, 9600 or 19200; default 9600")
                      ->type_name("RATE");
    app.set_config("--config", "", "take options from FILE (TOML or INI), by their long names")
        ->type_name("FILE");
    // A vector option would otherwise go on taking words: with expected(1), "-a 1-5 read" leaves
    // "read" to be the verb. take_all keeps the values of a repeated -a instead of refusing them.
    app.add_option("-a,--address", t.addresses,
                   "1 to 250, or several for read and watch: 1,2,7 or 1-5, or -a given again; "
                   "default 1")
        ->type_name("N")
        ->expected(1)
        ->take_all();
    app.add_option("-t,--timeout", t.timeout,
                   "reply timeout of one try in ms, 10 to 10000; default 500")
        ->type_name("MS");
    app.add_option("-r,--retries", t.retries,
                   "further tries after a timeout or a bad reply, 0 to 10; default 2")
        ->type_name("N");
    t.formatGiven = app.add_option("-f,--format", t.format,
                                   "text (default), csv, json or influx (line protocol)")
                        ->type_name("FMT");
    app.add_option("--audit", global.audit,
                   "set and calibrate append a JSON line for every register write to FILE")
        ->type_name("FILE");
    app.add_option("--operator", global.operatorName,
                   "who writes, in --audit's and --record's lines; default the login name")
        ->type_name("NAME");
    app.add_flag("--rs485", global.rs485,
                 "let the driver drive RTS for the adapter's direction, where it can");
    app.add_flag("-v,--verbose", global.verbose,
                 "every frame sent and received, in hex, on standard error");
    app.add_flag("--force", global.force,
                 "open the port even when it is the system console (refused otherwise)");
}

// Each -a a list or range; every address once, in the order given.
void checkAddresses(const std::vector<std::string>& texts, GlobalOptions& global, ValueChecks& c) {
    // Starts from an empty list, so the duplicate search below sees only addresses from the texts.
    global.addresses.clear();
    for (const std::string& text : texts) {
        std::vector<int> more;
        // An early return leaves global.address as it was; the error held in c keeps such an
        // Invocation from being handed out.
        if (!c.take(more, [&](std::string& e) { return parseAddressList(text, e); }))
            return;
        for (const int a : more) {
            // Ranges are compared address by address: "-a 1-3 -a 2" fills 1, 2, 3 and then fails
            // on the second 2. A repeated address is an error, not silently dropped.
            if (std::ranges::find(global.addresses, a) != global.addresses.end()) {
                c.fail(said("--address {1} is given twice", {std::to_string(a)}));
                return;
            }
            global.addresses.push_back(a);
        }
    }
    // front() needs a non-empty list, which is why the caller passes "1" when no address was
    // given.
    global.address = global.addresses.front();
}

// A failed check does not stop the ones after it; the caller looks at c.error() once, after the
// verb's check has run as well.
void checkGlobalOptions(const GlobalTexts& t, GlobalOptions& global, ValueChecks& c) {
    global.port = t.port;
    c.take(global.baud, [&](std::string& e) { return parseBaud(t.baud, "--baud", e); });
    checkAddresses(t.addresses.empty() ? std::vector<std::string>{"1"} : t.addresses, global, c);
    c.take(global.timeoutMs, [&](std::string& e) { return parseTimeout(t.timeout, e); });
    c.take(global.retries, [&](std::string& e) { return parseRetries(t.retries, e); });
    c.take(global.format, [&](std::string& e) { return parseFormat(t.format, e); });
    // A value from a --config file counts as given too, since CLI11 adds it to the option's
    // results like a typed one.
    global.formatGiven = t.formatGiven->count() > 0;
    global.baudGiven = t.baudGiven->count() > 0;
    global.addressGiven = !t.addresses.empty();
    // Without --name the parser is not called and global.name keeps its initial value.
    if (t.nameGiven->count() > 0)
        c.take(global.name, [&](std::string& e) { return parseLineName(t.name, e); });
    if (global.port.empty())
        c.fail(said("--port takes a device path or COMn, not an empty text"));
}

// The commands and the global options that take a value, as the parser has them, so that a
// new verb or option is known to the unknown-command check as it is to the help.
CommandWords commandWords(CLI::App& app) {
    CommandWords words;
    // Without a filter CLI11 returns only the subcommands it has parsed, which may be none after a
    // fault; a filter that accepts everything returns them all.
    for (const CLI::App* verb : app.get_subcommands([](const CLI::App*) { return true; }))
        words.commands.push_back(verb->get_name());
    for (const CLI::Option* option : app.get_options()) {
        if (option->get_expected_max() == 0)
            continue; // a flag
        // CLI11 stores names without their dashes, so "p" becomes "-p" here and "port" becomes
        // "--port" below, as they stand on a command line.
        for (const std::string& name : option->get_snames())
            words.valued.push_back("-" + name);
        for (const std::string& name : option->get_lnames())
            words.valued.push_back("--" + name);
    }
    return words;
}

} // namespace

// Counts the addresses rather than asking whether -a was given: "-a 7" and the default pass, "-a
// 1-3" fails with three. The global options must have been checked first, as that is what fills
// the list.
void checkOneAddress(const Invocation& inv, ValueChecks& c) {
    if (inv.global.addresses.size() > 1)
        c.fail(said("only read and watch take several addresses; give one --address"));
}

namespace {

// The message may repeat words of the command line, so it goes through withoutSecrets before it
// can be printed.
ParsedCommandLine usageError(const std::string& message) {
    ParsedCommandLine result;
    result.status = 2;
    result.err = said("ht2207k-cli: {1}; see ht2207k-cli --help", {withoutSecrets(message)}) + "\n";
    return result;
}

// CLI11's words for a fault of the command line, unless the verb has better ones.
std::string faultText(const CLI::ParseError& e, const std::vector<VerbOptions>& verbs) {
    // Only a verb that was reached on the command line may explain the fault, and the first text
    // offered wins; a fault before any verb gets CLI11's wording through parseErrorText.
    for (const VerbOptions& verb : verbs)
        if (verb.explain && verb.command->parsed())
            if (std::optional<std::string> text = verb.explain(e))
                return *text;
    return parseErrorText(e.what());
}

} // namespace

ParsedCommandLine parseCommandLine(const std::vector<std::string>& args) {
    ParsedCommandLine result;
    GlobalTexts globals;
    Invocation inv;

    CLI::App app{N_("Reads, logs, finds and calibrates HT2207K temperature and humidity sensors "
                    "(Modbus RTU over RS-485)."),
                 "ht2207k-cli"};
    // Before the verbs, which take the parent's formatter when they are made.
    words::translateHelp(app);
    app.set_version_flag("--version", std::string("ht2207k-cli ") + HT2207K_VERSION);
    // Exactly one verb: none, or a second one, is a parse error and ends with status 2.
    app.require_subcommand(1, 1);
    // The global options mean the same after the verb as before it: the verbs inherit this.
    app.fallthrough();
    app.allow_config_extras(CLI::config_extras_mode::error);
    addGlobalOptions(app, globals, inv.global);
    // One set of broker texts, filled by the app's options and shared with watch and unpublish.
    MqttBrokerTexts mqtt;
    addMqttBrokerOptions(&app, mqtt);
    // In the order the help lists them; mark-down takes the watch's options.
    const VerbOptions ports = addPortsOptions(app), read = addReadOptions(app),
                      watch = addWatchOptions(app, mqtt);
    // A braced list is evaluated from left to right, so the verbs are registered in the order
    // written. A new verb must be in this list, or its check and its explain are never called.
    const std::vector<VerbOptions> verbs{ports,
                                         read,
                                         watch,
                                         addSetOptions(app),
                                         addFindOptions(app),
                                         addCalibrateOptions(app),
                                         addDiagOptions(app),
                                         addUnpublishOptions(app, mqtt),
                                         addMarkDownOptions(app, watch),
                                         addMonitorOptions(app)};
    // Set after the verbs, which would inherit it: the exit statuses once, in the top help.
    app.footer(kFooter);

    // A config file is read whole and checked first: a misspelt key stops the run here.
    const ConfigFiles configs(app, args);
    if (configs.fault())
        return usageError(*configs.fault());

    // CLI11 skips the first entry as the program's name, so args {"read"} becomes an argc of 2.
    // The pointers borrow from args, which must stay unchanged until the parse is over.
    std::vector<const char*> argv{"ht2207k-cli"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    // The help and version exceptions derive from CLI::ParseError, so their handlers must stand
    // before its own; otherwise --help would end as a usage error.
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::CallForHelp&) {
        result.out = app.help();
        return result;
    } catch (const CLI::CallForAllHelp&) {
        result.out = app.help("", CLI::AppFormatMode::All);
        return result;
    } catch (const CLI::CallForVersion&) {
        result.out = std::string("ht2207k-cli ") + HT2207K_VERSION + "\n";
        return result;
    } catch (const CLI::ParseError& e) {
        // value_or takes a ready value, so faultText and withLine run even when the
        // unknown-command text is the one used.
        return usageError(unknownCommandText(args, commandWords(app))
                              .value_or(configs.withLine(faultText(e, verbs))));
    }

    ValueChecks c;
    checkGlobalOptions(globals, inv.global, c);
    // A CLI::App converts to true once it was parsed, so only the chosen verb's check runs. It
    // comes after the global checks because it may read inv.global.
    for (const VerbOptions& verb : verbs)
        if (*verb.command)
            verb.check(inv, c);

    if (!c.error().empty()) {
        result.status = 2;
        result.err = said("ht2207k-cli: {1}; nothing was sent",
                          {withoutSecrets(configs.withLine(c.error()))}) +
                     "\n";
        return result;
    }
    // The one place where the invocation is set, so a caller that finds it knows that no check
    // reported an error.
    result.invocation = inv;
    return result;
}

} // namespace ht2207k::cli
