#include "cli/command_line.h"

#include "cli/find_plan.h"

#include <CLI/CLI.hpp>

namespace ht2207k::cli {

namespace {

constexpr double kMinReferenceTemperature = -40, kMaxReferenceTemperature = 125;
constexpr double kMinReferenceHumidity = 0, kMaxReferenceHumidity = 100;

const char* const kFooter = R"(
Exit status: 0 done, 2 bad usage or value (nothing sent), 3 the port cannot be opened,
4 no valid reply after the retries (find: no sensor), 5 a write was answered but reading
back does not show it, 1 (watch -o) readings that did not reach the file.

Examples:
  ht2207k-cli ports
  ht2207k-cli -p /dev/ttyUSB0 read
  ht2207k-cli -p COM2 -f csv watch -i 60000 -o drift.csv
  ht2207k-cli -p /dev/ttyUSB0 find
  ht2207k-cli -a 7 calibrate --temperature 23.40 --humidity 51.0
  ht2207k-cli set temperature-offset -0.25
)";

// The raw texts, checked once CLI11 has split the command line.
struct Texts {
    std::string port = "COM1", baud = "9600", address = "1", timeout = "500", retries = "2",
                format = "text";
    std::string interval = "1000", count, file;
    std::string setValue;
    std::string bauds, from, to;
    std::string temperature, humidity, samples = "5";
};

// Runs each check in turn until one fails; the failure's message stays in `error`.
class Checks {
public:
    template <typename T, typename Parse> bool take(T& into, Parse parse) {
        if (!m_error.empty())
            return false;
        if (auto v = parse(m_error)) {
            into = *v;
            return true;
        }
        return false;
    }
    const std::string& error() const { return m_error; }

private:
    std::string m_error;
};

} // namespace

ParsedCommandLine parseCommandLine(const std::vector<std::string>& args) {
    ParsedCommandLine result;
    Texts t;
    Invocation inv;

    CLI::App app{"Reads, logs, finds and calibrates HT2207K temperature and humidity sensors "
                 "(Modbus RTU over RS-485).",
                 "ht2207k-cli"};
    app.set_version_flag("--version", std::string("ht2207k-cli ") + HT2207K_VERSION);
    app.footer(kFooter);
    app.require_subcommand(1, 1);
    app.add_option("-p,--port", t.port,
                   "a device path (/dev/ttyUSB0, a pty or a link to one) or COMn, resolved as the "
                   "window resolves it (HT2207K_COMn, else the system's n-th port, USB first); "
                   "default COM1")
        ->type_name("PORT");
    app.add_option("-b,--baud", t.baud, "2400, 4800, 9600 or 19200; default 9600")
        ->type_name("RATE");
    app.add_option("-a,--address", t.address, "1 to 250; default 1")->type_name("N");
    app.add_option("-t,--timeout", t.timeout,
                   "reply timeout of one try in ms, 10 to 10000; "
                   "default 500")
        ->type_name("MS");
    app.add_option("-r,--retries", t.retries,
                   "further tries after a timeout or a bad reply, 0 to 10; default 2")
        ->type_name("N");
    app.add_option("-f,--format", t.format, "text (default), csv or json")->type_name("FMT");
    app.add_flag("--rs485", inv.global.rs485,
                 "let the driver drive RTS for the adapter's direction, where it can");
    app.add_flag("-v,--verbose", inv.global.verbose,
                 "every frame sent and received, in hex, on standard error");

    CLI::App* ports = app.add_subcommand("ports", "COM1..COM25: the device each opens and "
                                                  "whether it can be opened");
    CLI::App* read = app.add_subcommand("read", "one reading");
    CLI::App* watch = app.add_subcommand("watch", "a reading every interval until the count or "
                                                  "Ctrl-C; a summary at the end");
    watch
        ->add_option("-i,--interval", t.interval,
                     "ms between requests, 50 to 3600000; "
                     "default 1000")
        ->type_name("MS");
    CLI::Option* count =
        watch->add_option("-n,--count", t.count, "requests (answered or not)")->type_name("COUNT");
    watch->add_option("-o,--output", t.file, "also append the readings to FILE")->type_name("FILE");
    CLI::App* set = app.add_subcommand("set", "write a parameter, then read it back");
    set->require_subcommand(1, 1);
    CLI::App* setTemperature = set->add_subcommand("temperature-offset", "-10.00 to 10.00 (°C)");
    CLI::App* setHumidity = set->add_subcommand("humidity-offset", "-10.00 to 10.00 (%RH)");
    CLI::App* setBaud = set->add_subcommand(
        "baud", "2400, 4800, 9600 or 19200; then reads at the new rate to confirm");
    // Not required here: a missing value gets the same message, with the range, as a bad one.
    for (CLI::App* sub : {setTemperature, setHumidity, setBaud})
        sub->add_option("value", t.setValue, "the new value")->type_name("VALUE");
    CLI::App* find = app.add_subcommand(
        "find", "look for sensors at every baud rate, by the station-250 address read and, "
                "when it is garbled or --from/--to are given, by reading each address");
    find->add_option("--bauds", t.bauds, "comma-separated rates; default 9600,19200,4800,2400")
        ->type_name("LIST");
    CLI::Option* from = find->add_option("--from", t.from,
                                         "first address of the scan; "
                                         "default 1")
                            ->type_name("N");
    CLI::Option* to =
        find->add_option("--to", t.to, "last address of the scan; default 249")->type_name("M");
    CLI::App* calibrate = app.add_subcommand(
        "calibrate", "average N readings, set the offsets so they match the references, and "
                     "check the readings moved");
    CLI::Option* temperature =
        calibrate->add_option("--temperature", t.temperature, "reference temperature, °C")
            ->type_name("REF");
    CLI::Option* humidity =
        calibrate->add_option("--humidity", t.humidity, "reference relative humidity, %RH")
            ->type_name("REF");
    calibrate->add_option("--samples", t.samples, "readings averaged, 1 to 100; default 5")
        ->type_name("N");

    std::vector<const char*> argv{"ht2207k-cli"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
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
        result.status = 2;
        result.err = std::string("ht2207k-cli: ") + e.what() + "; see ht2207k-cli --help\n";
        return result;
    }

    Checks c;
    inv.global.port = t.port;
    c.take(inv.global.baud, [&](std::string& e) { return parseBaud(t.baud, "--baud", e); });
    c.take(inv.global.address, [&](std::string& e) { return parseAddress(t.address, e); });
    c.take(inv.global.timeoutMs, [&](std::string& e) { return parseTimeout(t.timeout, e); });
    c.take(inv.global.retries, [&](std::string& e) { return parseRetries(t.retries, e); });
    c.take(inv.global.format, [&](std::string& e) { return parseFormat(t.format, e); });
    if (inv.global.port.empty() && c.error().empty())
        c.take(inv.global.port, [](std::string& e) -> std::optional<std::string> {
            e = "--port takes a device path or COMn, not an empty text";
            return std::nullopt;
        });

    if (*ports) {
        inv.verb = Invocation::Ports;
    } else if (*read) {
        inv.verb = Invocation::Read;
    } else if (*watch) {
        inv.verb = Invocation::Watch;
        c.take(inv.watch.intervalMs, [&](std::string& e) { return parseInterval(t.interval, e); });
        if (count->count() > 0)
            c.take(inv.watch.count, [&](std::string& e) { return parseCount(t.count, e); });
        inv.watch.file = t.file;
    } else if (*set) {
        inv.verb = Invocation::Set;
        if (*setBaud) {
            inv.set.target = SetOptions::Baud;
            c.take(inv.set.value,
                   [&](std::string& e) { return parseBaud(t.setValue, "set baud", e); });
        } else {
            const bool humidityOffset = static_cast<bool>(*setHumidity);
            inv.set.target =
                humidityOffset ? SetOptions::HumidityOffset : SetOptions::TemperatureOffset;
            c.take(inv.set.value, [&](std::string& e) {
                return parseOffset(
                    t.setValue, humidityOffset ? "set humidity-offset" : "set temperature-offset",
                    e);
            });
        }
    } else if (*find) {
        inv.verb = Invocation::Find;
        inv.find.bauds = defaultFindBauds();
        if (!t.bauds.empty())
            c.take(inv.find.bauds, [&](std::string& e) { return parseBaudList(t.bauds, e); });
        inv.find.rangeGiven = from->count() > 0 || to->count() > 0;
        c.take(inv.find.range, [&](std::string& e) { return parseScanRange(t.from, t.to, e); });
    } else if (*calibrate) {
        inv.verb = Invocation::Calibrate;
        if (temperature->count() == 0 && humidity->count() == 0 && c.error().empty())
            c.take(inv.calibrate.samples, [](std::string& e) -> std::optional<int> {
                e = "calibrate needs --temperature REF, --humidity REF or both";
                return std::nullopt;
            });
        if (temperature->count() > 0)
            c.take(inv.calibrate.temperature, [&](std::string& e) {
                return parseReference(t.temperature, "--temperature", kMinReferenceTemperature,
                                      kMaxReferenceTemperature, e);
            });
        if (humidity->count() > 0)
            c.take(inv.calibrate.humidity, [&](std::string& e) {
                return parseReference(t.humidity, "--humidity", kMinReferenceHumidity,
                                      kMaxReferenceHumidity, e);
            });
        c.take(inv.calibrate.samples, [&](std::string& e) { return parseSamples(t.samples, e); });
    }

    if (!c.error().empty()) {
        result.status = 2;
        result.err = "ht2207k-cli: " + c.error() + "; nothing was sent\n";
        return result;
    }
    result.invocation = inv;
    return result;
}

} // namespace ht2207k::cli
