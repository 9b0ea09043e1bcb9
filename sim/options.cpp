/*
 * Turns the command line into Options or into one error text. Definer declares the options with
 * CLI11, those with a value through a callback that checks the typed text and stores it in a
 * Parsed; a Refusal thrown during the parse carries its message out to parseOptions. Rules that
 * span several options wait until the parse is over: checkTap first, then assembleSensors, which
 * pairs addresses with baud rates. usageText declares the same options through defineOptions
 * without parsing, so the help and the parser cannot drift apart.
 */
#include "sim/options.h"

#include "modbus/number_text.h"
#include "modbus/register_word.h"
#include "sim/climate.h"
#include "sim/sim_text.h"
#include "words/catalogue.h"
#include "words/help_formatter.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <stdexcept>

namespace ht2207k::sim {

using namespace modbus;

namespace {

constexpr int kMaxNoise = 1000; // 10.00 either way, in hundredths

// A value our own checks refuse, with the message in our words. It is no CLI11 exception, so
// CLI11 passes it on unchanged.
struct Refusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What the parse collects before the sensors are put together.
struct Parsed {
    Options options;
    // Addresses and rates are gathered apart because --address and --baud may come in any mix on
    // the command line; only the order within each list counts, and assembleSensors pairs them by
    // index. A list stays empty when its option is not given, which is where the defaults come in.
    std::vector<int> addresses;
    std::vector<int> bauds;
    // Filled by Definer::text and read by missingValue, which has only the option's name to go by.
    // Flags are not in it, as they take no value.
    std::map<std::string, std::string> expects; // option name -> what it takes
};

// CLI11 takes each value as text, and our own strict conversion checks and stores it:
// CLI11's own would read "010" as octal and "0x10" as sixteen. A value that does not fit
// ends the parse with a message naming the option and what it takes.
class Definer {
public:
    Definer(CLI::App& app, Parsed& parsed) : m_app(app), m_parsed(parsed) {}

    void group(std::string name) { m_group = std::move(name); }

    // An option whose every value `accept` checks and stores into the parse.
    using Accept = std::function<bool(Parsed&, const std::string&)>;
    void text(const std::string& name, const std::string& label, const std::string& expects,
              const Accept& accept, const std::string& help, bool repeated = false) {
        // The callback runs during app.parse, when the Definer made in defineOptions no longer
        // exists. A local reference lets it capture the Parsed object itself and not this; the
        // texts and accept are copied for the same reason.
        Parsed& parsed = m_parsed;
        const auto take = [name, expects, accept, &parsed](const std::string& value) {
            if (!accept(parsed, value))
                throw Refusal(
                    said("{1}: needs {2}, not \"{3}\"", {name, said(expects.c_str()), value}));
        };
        // A repeated option is handed over as one list, and take goes through it in command-line
        // order, so one bad value among several is refused by itself and named in the message.
        CLI::Option* option = repeated ? m_app.add_option_function<std::vector<std::string>>(
                                             name,
                                             [take](const std::vector<std::string>& values) {
                                                 for (const std::string& v : values)
                                                     take(v);
                                             },
                                             help)
                                       : m_app.add_option_function<std::string>(name, take, help);
        // One value for each time the option is given: without allow_extra_args(false) a list
        // option would also swallow the words after it, so that "--address 1 7" gave two
        // addresses. As it is, the 7 is left over and reported as not expected.
        option->option_text(label)->group(m_group)->allow_extra_args(false);
        // Given twice, the last one counts, as before CLI11; --address and --baud collect.
        if (!repeated)
            option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
        m_parsed.expects[name] = expects;
    }

    // A number from lo to hi.
    template <typename T>
    void ranged(const std::string& name, const std::string& label, const std::string& expects, T lo,
                T hi, std::function<void(Parsed&, T)> store, const std::string& help,
                bool repeated = false) {
        text(
            name, label, expects,
            [lo, hi, store](Parsed& parsed, const std::string& value) {
                // Text that is no number and a number outside the limits, which themselves are
                // allowed, both return false and so give the same message, built from expects.
                // Nothing is stored in that case.
                const std::optional<T> v = number<T>(value);
                if (!v || *v < lo || *v > hi)
                    return false;
                store(parsed, *v);
                return true;
            },
            help, repeated);
    }

    // A value typed in degrees or percent, kept in hundredths as the window writes the same
    // text; lo and hi are in hundredths. `what` is the start or the noise, `field` its
    // temperature or humidity.
    void hundredths(const std::string& name, const std::string& label, const std::string& expects,
                    int lo, int hi, Measurement Options::*what, int Measurement::*field,
                    const std::string& help) {
        // The limits come in hundredths but the typed value is compared in whole units, so both
        // are scaled down first: kMaxNoise, 1000, lets through up to 10.
        const float scale = kValueScale;
        ranged<float>(
            name, label, expects, static_cast<float>(lo) / scale, static_cast<float>(hi) / scale,
            [what, field](Parsed& p, float v) {
                // The two member pointers apply in turn: what picks start or noise in the options,
                // field the temperature or humidity in it. The modbus:: prefix is needed because
                // this method's own name hides the function; it turns a typed 25.5 into 2550.
                p.options.*what.*field = modbus::hundredths(v).value_or(0);
            },
            help);
    }

    void share(const std::string& name, double FaultOptions::*field, const std::string& help) {
        ranged<double>(
            name, "SHARE", N_("a share from 0 to 1"), 0, 1,
            [field](Parsed& p, double v) { p.options.faults.*field = v; }, help);
    }

    void milliseconds(const std::string& name, std::chrono::milliseconds FaultOptions::*field,
                      const std::string& help) {
        ranged<long>(
            name, "MS", N_("milliseconds from 0 to 3600000"), 0, 3600000,
            [field](Parsed& p, long v) { p.options.faults.*field = std::chrono::milliseconds{v}; },
            help);
    }

    // A path, which cannot be empty.
    void path(const std::string& name, const std::string& expects, std::string Options::*field,
              const std::string& help) {
        text(
            name, "PATH", expects,
            [field](Parsed& p, const std::string& v) {
                // An empty path is stored before it is refused, but does not reach the caller:
                // false makes take throw, and parseOptions then returns nothing. It has to be
                // refused because main reads an empty device, link or tap as not given.
                p.options.*field = v;
                return !v.empty();
            },
            help);
    }

    // A flag stands alone: "--steady=1" is refused, "--steady=true" means "--steady".
    void flag(const std::string& name, bool Options::*field, const std::string& help) {
        const CLI::Validator alone(
            [name](std::string& value) -> std::string {
                // Thrown, not returned: a returned text would make CLI11 raise its own
                // ValidationError, which parseOptions could only report through its last handler,
                // in CLI11's wording. The empty string returned below means the value is accepted.
                if (!value.empty() && value != "true")
                    throw Refusal(said("{1} takes no value", {name}));
                return {};
            },
            "");
        m_app.add_flag(name, m_parsed.options.*field, help)->check(alone)->group(m_group);
    }

private:
    CLI::App& m_app;
    Parsed& m_parsed;
    std::string m_group;
};

constexpr const char* kDescription = N_(
    R"(Plays an HT2207K temperature and humidity sensor, a Modbus RTU slave, on a pseudo-terminal
(or on a serial device). Prints the path it serves, then answers until SIGINT or SIGTERM.
It answers only while the line's baud rate, as the master set it, is the sensor's own.
)");

constexpr const char* kFooter =
    N_(R"(Several sensors on one line: give --address once for each sensor
(--address 1 --address 7). Each answers its own address and keeps its own offsets, baud rate
and address (a write changes only the sensor it addresses), and each measures a room of its
own, drifting as the seed says. --baud given once sets every sensor's rate; given once for
each --address, in the same order, each sensor's own. A sensor whose rate is not the line's
stays silent. All sensors at the line's rate answer the address read (station 250) at once,
and their replies collide as on a wired-AND line: a bit is 0 when any sensor sends 0. The
master gets one garbled frame whose CRC fails (should it be valid by chance, its last bit is
flipped). Identical replies, from sensors a write has given one address, add up to one valid
frame, as on a real bus. The start-up line lists every sensor:
  ht2207k-sim: serving /dev/pts/3 (address 1, 9600 baud; address 7, 9600 baud)

Exit status: 0 after a signal or --vanish-after, 1 when the line fails, 2 on bad usage.)");

// The options of each group of --help, in its order.
void defineLineOptions(Definer& define) {
    define.group(N_("Line"));
    define.path("--device", N_("a device path"), &Options::device,
                N_("serve this serial device instead of a new pseudo-terminal"));
    define.path(
        "--link", N_("a path"), &Options::link,
        N_("place a symlink PATH to the served line (replaces an existing\nsymlink, never a "
           "file); removed on exit"));
    define.path("--tap", N_("a path"), &Options::tap,
                N_("place a symlink PATH to a pseudo-terminal carrying every byte\non the line, as "
                   "a second adapter listening on it sees them;\nwhat is written to it is thrown "
                   "away; link rules as --link"));
    define.ranged<long>(
        "--tap-batch", "MS", N_("milliseconds from 0 to 1000"), 0, 1000,
        [](Parsed& p, long v) { p.options.tapBatch = std::chrono::milliseconds{v}; },
        N_("hand on the tap's bytes every MS milliseconds, as an adapter's\nlatency timer "
           "does, 0 to 1000 (default 0: each byte at once)"));
    define.flag("--line-time", &Options::lineTime,
                N_("delay each reply by the wire time of request and reply, and\npace the "
                   "tap's bytes as the wire carries them"));
}

void defineSensorOptions(Definer& define) {
    define.group(N_("Sensor"));
    // Appended, not set, and no default is put in here: CLI11 does not call the callback of an
    // option that is absent, so assembleSensors supplies the address then.
    define.ranged<int>(
        "--address", "N", N_("an address from 1 to 250"), kMinAddress, kMaxAddress,
        [](Parsed& p, int v) { p.addresses.push_back(v); },
        N_("station address, 1 to 250 (default 1); once for each sensor\non the line"), true);
    // The rates are a set and not a range, so this goes through text with a check of its own;
    // ranged would let 5000 through between 2400 and 19200.
    define.text(
        "--baud", "N", N_("2400, 4800, 9600 or 19200"),
        [](Parsed& p, const std::string& v) {
            const std::optional<int> baud = number<int>(v);
            if (!baud || !isSensorBaud(*baud))
                return false;
            p.bauds.push_back(*baud);
            return true;
        },
        N_("baud rate, 2400, 4800, 9600 or 19200 (default 9600); once for\nall sensors or once "
           "for each --address"),
        true);
    define.hundredths("--temperature", "C", N_("degrees from -40 to 125"), kMinTemperature,
                      kMaxTemperature, &Options::start, &Measurement::temperature,
                      N_("start temperature in degrees Celsius, -40 to 125 (default 25)"));
    define.hundredths("--humidity", "P", N_("a percentage from 0 to 100"), kMinHumidity,
                      kMaxHumidity, &Options::start, &Measurement::humidity,
                      N_("start relative humidity in percent, 0 to 100 (default 60)"));
    define.flag("--steady", &Options::steady,
                N_("hold temperature and humidity at their start values"));
    define.hundredths("--temperature-noise", "C", N_("degrees from 0 to 10"), 0, kMaxNoise,
                      &Options::noise, &Measurement::temperature,
                      N_("each reading off by a seeded random amount from -C to +C\n(default 0)"));
    define.hundredths("--humidity-noise", "P", N_("a percentage from 0 to 10"), 0, kMaxNoise,
                      &Options::noise, &Measurement::humidity,
                      N_("each reading off by a seeded random amount from -P to +P\n(default 0)"));
    define.flag("--ignore-offsets", &Options::ignoreOffsets,
                N_("a faulty sensor: takes and reports its offsets but does not\nadd them to "
                   "its readings"));
    define.ranged<std::uint64_t>(
        "--seed", "N", N_("a whole number"), 0, std::numeric_limits<std::uint64_t>::max(),
        [](Parsed& p, std::uint64_t v) { p.options.seed = v; },
        N_("seed for the drift and the faults (default 1)"));
}

void defineFaultOptions(Definer& define) {
    define.group(N_("Faults (shares are fractions of the replies, from 0 = never to 1 = always)"));
    define.share("--drop", &FaultOptions::dropShare, N_("send no reply"));
    define.share("--corrupt-crc", &FaultOptions::corruptShare,
                 N_("send the reply with a wrong CRC"));
    define.share("--truncate", &FaultOptions::truncateShare,
                 N_("send only the first part of the reply"));
    define.milliseconds("--late", &FaultOptions::lateBy, N_("delay replies by MS milliseconds"));
    define.share("--late-share", &FaultOptions::lateShare,
                 N_("which replies --late delays (default 1, all)"));
    define.milliseconds("--flood", &FaultOptions::floodEvery,
                        N_("send a burst of 1 to 64 random bytes every MS milliseconds"));
    define.milliseconds("--drip", &FaultOptions::dripEvery,
                        N_("send each reply byte MS milliseconds after the one before"));
    // Starts at 1 because vanishAfter uses 0 for never: that value is what an absent option
    // leaves, and it cannot be typed.
    define.ranged<long>(
        "--vanish-after", "N", N_("a count of 1 or more"), 1, std::numeric_limits<long>::max(),
        [](Parsed& p, long v) { p.options.faults.vanishAfter = v; },
        N_("exit once N requests have arrived (the N-th still answered),\nas if unplugged"));
}

void defineOptions(CLI::App& app, Parsed& parsed) {
    app.description(kDescription);
    app.footer(kFooter);
    app.get_formatter()->column_width(23);
    Definer define(app, parsed);
    defineLineOptions(define);
    defineSensorOptions(define);
    defineFaultOptions(define);
    define.group(N_("Other"));
    define.flag("--verbose", &Options::verbose, N_("log every request and reply on stderr"));
    app.set_help_flag("-h,--help", N_("show this text"))->group(N_("Other"));
}

// The option an ArgumentMismatch is about: CLI11 raises it for an option that needs a value
// and comes last without one ("--baud", "--link=").
std::string missingValue(std::span<const std::string_view> args, const Parsed& parsed) {
    // "--link=" is cut at the equals sign to "--link", while "--baud" has none and stays whole,
    // since substr takes find's npos as up to the end. Without arguments the name is empty and the
    // general message below results.
    const std::string_view last = args.empty() ? std::string_view() : args.back();
    const std::string name(last.substr(0, last.find('=')));
    const auto known = parsed.expects.find(name);
    if (known == parsed.expects.end())
        return said("an option needs a value");
    return said("{1}: needs {2}", {name, said(known->second.c_str())});
}

std::string joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& arg : args)
        text += (text.empty() ? "" : " ") + arg;
    return text;
}

// The tap's options make sense only together, and the tap's link is not the line's.
bool checkTap(const Options& options, std::string& error) {
    if (options.tapBatch.count() > 0 && options.tap.empty()) {
        error = said("--tap-batch needs --tap: it sets how the tap hands on its bytes");
        return false;
    }
    // The first test matters when neither is given: two empty paths are equal but no clash.
    if (!options.tap.empty() && options.tap == options.link) {
        error = said("--tap and --link name the same path, {1}: the tap needs a link of its own",
                     {options.tap});
        return false;
    }
    return true;
}

// The sensors from the addresses and baud rates, in order.
bool assembleSensors(Parsed& parsed, std::string& error) {
    std::vector<int>& addresses = parsed.addresses;
    if (addresses.empty())
        addresses.push_back(SensorOptions{}.address);
    for (auto a = addresses.begin(); a != addresses.end(); ++a) {
        // Searches only the addresses before this one. If none is equal, find returns its end,
        // which is a itself; in 1, 7, 1 the third address finds the first, so the iterators differ
        // and the command line is refused.
        if (std::find(addresses.begin(), a, *a) != a) {
            error = said("--address {1} is given twice: each sensor on the line needs an address "
                         "of its own",
                         {std::to_string(*a)});
            return false;
        }
    }
    const std::vector<int>& bauds = parsed.bauds;
    // For two addresses, no rate, one rate or two rates pass and three are refused. The size test
    // also catches two rates for one address, where the last one does not win as it does for
    // options that are not repeated.
    if (bauds.size() > 1 && bauds.size() != addresses.size()) {
        error = said("--baud is given {1} times, for {2}: give it once for all sensors, or once "
                     "for each --address in the same order",
                     {std::to_string(bauds.size()),
                      counted(static_cast<long>(addresses.size()), "{1} sensor", "{1} sensors")});
        return false;
    }
    parsed.options.sensors.clear();
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        // With addresses 1 and 7, a single rate 9600 goes to both by index 0, while 9600 and 19200
        // go to 1 and 7 in turn. The check above keeps i within bauds.
        const int baud = bauds.empty() ? SensorOptions{}.baud : bauds[bauds.size() == 1 ? 0 : i];
        parsed.options.sensors.push_back({addresses[i], baud});
    }
    return true;
}

} // namespace

// Returns nothing exactly when error has been set. Otherwise, unless help is asked for, sensors
// holds at least one entry, which main relies on when it takes the first one's baud rate.
std::optional<Options> parseOptions(std::span<const std::string_view> args, std::string& error) {
    Parsed parsed;
    CLI::App app{"", "ht2207k-sim"};
    words::translateHelp(app);
    defineOptions(app, parsed);
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    std::string message; // why the command line is refused
    // CallForHelp, ArgumentMismatch and ExtrasError all derive from ParseError, so the general
    // handler has to come last or it would take them too. Refusal is outside that family and needs
    // a handler of its own.
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        // Returned before the checks below, so sensors has not been assembled; --help together
        // with "--tap-batch 5" and no --tap still shows the help.
        parsed.options.help = true;
        return parsed.options;
    } catch (const Refusal& refusal) {
        message = refusal.what();
    } catch (const CLI::ArgumentMismatch&) {
        message = missingValue(args, parsed);
    } catch (const CLI::ExtrasError&) {
        message = said("{1}: not expected", {joined(app.remaining())});
    } catch (const CLI::ParseError& e) {
        // No other kind arises from these options; should one, CLI11's own words.
        message = said("cannot read the command line: {1}", {e.what()});
    }
    if (!message.empty()) {
        error = said("{1} (see --help)", {message});
        return std::nullopt;
    }
    if (!checkTap(parsed.options, error) || !assembleSensors(parsed, error))
        return std::nullopt;
    return parsed.options;
}

std::string usageText() {
    // The definitions need a Parsed to refer to, though nothing is parsed into it.
    Parsed unused;
    CLI::App app{"", "ht2207k-sim"};
    words::translateHelp(app);
    defineOptions(app, unused);
    return app.help();
}

} // namespace ht2207k::sim
