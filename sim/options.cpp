#include "options.h"

#include "climate.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <type_traits>

namespace {

template <typename T> std::optional<T> number(std::string_view text) {
    T value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc{} || ptr != end || text.empty())
        return std::nullopt;
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(value))
            return std::nullopt;
    }
    return value;
}

// Each option that takes a value stores it through a setter that says whether it fits.
using Setter = std::function<bool(Options&, std::string_view)>;

template <typename T, typename Store> Setter ranged(T lo, T hi, Store store) {
    return [=](Options& o, std::string_view text) {
        const std::optional<T> v = number<T>(text);
        if (!v || *v < lo || *v > hi)
            return false;
        store(o, *v);
        return true;
    };
}

Setter hundredths(double lo, double hi, int Measurement::*field) {
    return ranged<double>(lo, hi, [field](Options& o, double v) {
        o.start.*field = static_cast<int>(std::lround(v * 100));
    });
}

Setter share(double FaultOptions::*field) {
    return ranged<double>(0, 1, [field](Options& o, double v) { o.faults.*field = v; });
}

Setter milliseconds(std::chrono::milliseconds FaultOptions::*field) {
    return ranged<long>(0, 3600000, [field](Options& o, long v) {
        o.faults.*field = std::chrono::milliseconds{v};
    });
}

struct ValueOption {
    Setter set;
    const char* expects;
};

const std::map<std::string_view, ValueOption>& valueOptions() {
    static const std::map<std::string_view, ValueOption> table{
        {"--device",
         {[](Options& o, std::string_view v) {
              o.device = v;
              return !v.empty();
          },
          "a device path"}},
        {"--link",
         {[](Options& o, std::string_view v) {
              o.link = v;
              return !v.empty();
          },
          "a path"}},
        {"--address",
         {ranged<int>(kMinAddress, kMaxAddress, [](Options& o, int v) { o.address = v; }),
          "an address from 1 to 250"}},
        {"--baud",
         {[](Options& o, std::string_view v) {
              const std::optional<int> baud = number<int>(v);
              if (!baud || !isSensorBaud(*baud))
                  return false;
              o.baud = *baud;
              return true;
          },
          "2400, 4800, 9600 or 19200"}},
        {"--temperature",
         {hundredths(kMinTemperature / 100.0, kMaxTemperature / 100.0, &Measurement::temperature),
          "degrees from -40 to 125"}},
        {"--humidity",
         {hundredths(kMinHumidity / 100.0, kMaxHumidity / 100.0, &Measurement::humidity),
          "a percentage from 0 to 100"}},
        {"--seed",
         {ranged<std::uint64_t>(0, std::numeric_limits<std::uint64_t>::max(),
                                [](Options& o, std::uint64_t v) { o.seed = v; }),
          "a whole number"}},
        {"--drop", {share(&FaultOptions::dropShare), "a share from 0 to 1"}},
        {"--corrupt-crc", {share(&FaultOptions::corruptShare), "a share from 0 to 1"}},
        {"--truncate", {share(&FaultOptions::truncateShare), "a share from 0 to 1"}},
        {"--late", {milliseconds(&FaultOptions::lateBy), "milliseconds from 0 to 3600000"}},
        {"--late-share", {share(&FaultOptions::lateShare), "a share from 0 to 1"}},
        {"--flood", {milliseconds(&FaultOptions::floodEvery), "milliseconds from 0 to 3600000"}},
        {"--vanish-after",
         {ranged<long>(1, std::numeric_limits<long>::max(),
                       [](Options& o, long v) { o.faults.vanishAfter = v; }),
          "a count of 1 or more"}},
    };
    return table;
}

const std::map<std::string_view, bool Options::*>& flagOptions() {
    static const std::map<std::string_view, bool Options::*> table{
        {"--steady", &Options::steady},   {"--line-time", &Options::lineTime},
        {"--verbose", &Options::verbose}, {"--help", &Options::help},
        {"-h", &Options::help},
    };
    return table;
}

} // namespace

std::optional<Options> parseOptions(std::span<const std::string_view> args, std::string& error) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view name = args[i];
        std::optional<std::string_view> value;
        if (const std::size_t eq = name.find('='); name.starts_with("--") && eq != name.npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        if (const auto flag = flagOptions().find(name); flag != flagOptions().end()) {
            if (value) {
                error = std::string(name) + " takes no value";
                return std::nullopt;
            }
            options.*(flag->second) = true;
            continue;
        }
        const auto option = valueOptions().find(name);
        if (option == valueOptions().end()) {
            error = "unknown option " + std::string(args[i]) + " (see --help)";
            return std::nullopt;
        }
        if (!value) {
            if (i + 1 == args.size()) {
                error = std::string(name) + " needs " + option->second.expects;
                return std::nullopt;
            }
            value = args[++i];
        }
        if (!option->second.set(options, *value)) {
            error = std::string(name) + " needs " + option->second.expects + ", not \"" +
                    std::string(*value) + "\"";
            return std::nullopt;
        }
    }
    return options;
}

std::string usageText() {
    return R"(Usage: ht2207k-sim [options]

Plays an HT2207K temperature and humidity sensor, a Modbus RTU slave, on a pseudo-terminal
(or on a serial device). Prints the path it serves, then answers until SIGINT or SIGTERM.
It answers only while the line's baud rate, as the master set it, is the sensor's own.

Line:
  --device PATH        serve this serial device instead of a new pseudo-terminal
  --link PATH          place a symlink PATH to the served line (replaces an existing
                       symlink, never a file); removed on exit
  --line-time          delay each reply by the wire time of request and reply

Sensor:
  --address N          station address, 1 to 250 (default 1)
  --baud N             baud rate, 2400, 4800, 9600 or 19200 (default 9600)
  --temperature C      start temperature in degrees Celsius, -40 to 125 (default 25)
  --humidity P         start relative humidity in percent, 0 to 100 (default 60)
  --steady             hold temperature and humidity at their start values
  --seed N             seed for the drift and the faults (default 1)

Faults (shares are fractions of the replies, from 0 = never to 1 = always):
  --drop SHARE         send no reply
  --corrupt-crc SHARE  send the reply with a wrong CRC
  --truncate SHARE     send only the first part of the reply
  --late MS            delay replies by MS milliseconds
  --late-share SHARE   which replies --late delays (default 1, all)
  --flood MS           send a burst of 1 to 64 random bytes every MS milliseconds
  --vanish-after N     exit once N requests have arrived (the N-th still answered),
                       as if unplugged

Other:
  --verbose            log every request and reply on stderr
  -h, --help           show this text
)";
}
