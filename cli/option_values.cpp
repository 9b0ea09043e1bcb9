/*
 * Turns the text of command-line values into checked numbers, lists and labels. Single numbers go
 * through ranged or decimal and are held against limits, while the two list parsers walk the text
 * from comma to comma. A value that fails comes back as an empty optional with a complete sentence
 * in error, and on success error is left untouched. The functions share no state, so their order
 * of calls is free.
 */
#include "cli/option_values.h"

#include "cli/message_text.h"
#include "modbus/number_text.h"
#include "modbus/register_word.h"
#include "modbus/sensor_registers.h"
#include "serial/net_address.h"
#include "words/catalogue.h"

#include <algorithm>
#include <cstdio>

namespace ht2207k::cli {

using namespace outputs;

using namespace modbus;

namespace {

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// Returning std::nullopt_t lets a caller with any optional result type refuse in one return
// statement. The accepts text goes through said here, and it is copied to a std::string first
// because a string_view need not end in a null character.
std::nullopt_t refuse(std::string_view option, std::string_view accepts, std::string_view text,
                      std::string& error) {
    error = said("{1} takes {2}, not {3}",
                 {std::string(option), said(std::string(accepts).c_str()), quoted(text)});
    return std::nullopt;
}

// Both limits are inclusive. Text that number cannot read as a T and a number outside the limits
// get the same message, so the user sees the accepted range either way: "251" for --address reads
// well but is above 250 and is refused.
template <typename T>
std::optional<T> ranged(std::string_view text, std::string_view option, T lo, T hi,
                        std::string_view accepts, std::string& error) {
    const std::optional<T> value = number<T>(text);
    if (!value || *value < lo || *value > hi)
        return refuse(option, accepts, text, error);
    return value;
}

// A decimal as a single-precision number, which is how the window reads a typed value too.
// A leading '+' is what people type for a positive offset, but one sign only: "+-5" is no
// number.
std::optional<float> decimal(std::string_view text) {
    const std::string_view digits = text.starts_with('+') ? text.substr(1) : text;
    // The two views differ only when a '+' was taken off. So "-5" passes on to number, while "+-5"
    // and "++5", which leave "-5" and "+5", stop here.
    if (digits != text && (digits.starts_with('-') || digits.starts_with('+')))
        return std::nullopt;
    return number<float>(digits);
}

} // namespace

// The accepted rates are a set, not a range, so isSensorBaud decides. The option name comes from
// the caller because the same check serves more than one spelling, such as "set baud".
std::optional<int> parseBaud(std::string_view text, std::string_view option, std::string& error) {
    const std::optional<int> baud = number<int>(text);
    if (!baud || !isSensorBaud(*baud)) {
        error = said("{1} takes 2400, 4800, 9600 or 19200, not {2}",
                     {std::string(option), quoted(text)});
        return std::nullopt;
    }
    return baud;
}

std::optional<int> parseAddress(std::string_view text, std::string& error) {
    return ranged<int>(text, "--address", kMinAddress, kMaxAddress, N_("an address from 1 to 250"),
                       error);
}

std::optional<std::vector<int>> parseAddressList(std::string_view text, std::string& error) {
    // Within this function the lambda hides the refuse above. Its argument is the address that
    // came up twice, or nullopt for every other fault, and it picks between the two messages.
    const auto refuse = [&](std::optional<int> twice) {
        error = twice ? said("--address takes addresses from 1 to 250 as N, N,M or N-M, each once "
                             "({1} is there twice), not {2}",
                             {std::to_string(*twice), quoted(text)})
                      : said("--address takes addresses from 1 to 250 as N, N,M or N-M, each "
                             "once, not {1}",
                             {quoted(text)});
        return std::nullopt;
    };
    std::vector<int> addresses;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        // For the last item comma is npos, so the count is far larger than what remains and substr
        // stops at the end of the text.
        const std::string_view item = text.substr(start, comma - start);
        const std::size_t dash = item.find('-');
        // Without a dash, substr(0, npos) is the whole item and last repeats first, so "7" is
        // handled as the range 7 to 7.
        const auto first = number<int>(item.substr(0, dash));
        const auto last =
            dash == std::string_view::npos ? first : number<int>(item.substr(dash + 1));
        // As first may not exceed last, one lower and one upper comparison cover the whole range.
        // They must come before the loop, which would otherwise step through something like
        // "1-2000000000".
        if (!first || !last || *first < kMinAddress || *last > kMaxAddress || *first > *last)
            return refuse(std::nullopt);
        for (int a = *first; a <= *last; ++a) {
            // "1-3,2" stores 1, 2 and 3, then meets 2 again and is refused with 2 named in the
            // message.
            if (std::ranges::find(addresses, a) != addresses.end())
                return refuse(a);
            addresses.push_back(a);
        }
        if (comma == std::string_view::npos)
            return addresses;
        // After a trailing comma start equals the length of the text, which substr still permits;
        // the next item is then empty rather than out of range.
        start = comma + 1;
    }
}

std::optional<int> parseTimeout(std::string_view text, std::string& error) {
    return ranged<int>(text, "--timeout", 10, 10000, N_("milliseconds from 10 to 10000"), error);
}

std::optional<int> parseRetries(std::string_view text, std::string& error) {
    return ranged<int>(text, "--retries", 0, 10, N_("a count from 0 to 10"), error);
}

// The match is exact, so "CSV" or " csv" is refused.
std::optional<Format> parseFormat(std::string_view text, std::string& error) {
    if (text == "text")
        return Format::Text;
    if (text == "csv")
        return Format::Csv;
    if (text == "json")
        return Format::Json;
    if (text == "influx")
        return Format::Influx;
    error = said("--format takes text, csv, json or influx, not {1}", {quoted(text)});
    return std::nullopt;
}

std::optional<int> parseInterval(std::string_view text, std::string& error) {
    return ranged<int>(text, "--interval", 0, 3600000, N_("milliseconds from 0 to 3600000"), error);
}

std::optional<long> parseCount(std::string_view text, std::string& error) {
    return ranged<long>(text, "--count", 1, 1000000000L, N_("a count from 1 to 1000000000"), error);
}

std::optional<long> parseCountIn(std::string_view text, std::string_view option, long lo, long hi,
                                 std::string& error) {
    // The limits are known only to the caller, so the phrase is built from them: 5 and 3600 give
    // "a count from 5 to 3600". The temporary string lives until ranged has returned, which keeps
    // the string_view to it valid.
    return ranged<long>(text, option, lo, hi,
                        said("a count from {1} to {2}", {std::to_string(lo), std::to_string(hi)}),
                        error);
}

std::optional<int> parseSamples(std::string_view text, std::string& error) {
    return ranged<int>(text, "--samples", 1, 100, N_("a count from 1 to 100"), error);
}

// The result is in whole hundredths, so "-1.5" becomes -150.
std::optional<int> parseOffset(std::string_view text, std::string_view option, std::string& error) {
    // The window's rule, so that the same text writes the same register word from both.
    const std::optional<float> value = decimal(text);
    if (!value || !isOffsetValue(*value))
        return refuse(option, N_("a value from -10.00 to 10.00"), text, error);
    return hundredths(*value);
}

std::optional<int> parseReference(std::string_view text, std::string_view option, double lo,
                                  double hi, std::string& error) {
    const std::optional<float> value = decimal(text);
    // The whole chain of && is the condition of the ?:. A NaN fails both comparisons, and an empty
    // result from hundredths ends in the same refusal as a value out of range.
    const std::optional<int> h =
        value && *value >= lo && *value <= hi ? hundredths(*value) : std::nullopt;
    if (h)
        return h;
    char low[32], high[32];
    // %g drops trailing zeros, so a limit of 100.0 reads "100" and 12.5 stays "12.5". Its six
    // significant digits fit easily in 32 characters.
    std::snprintf(low, sizeof low, "%g", lo);
    std::snprintf(high, sizeof high, "%g", hi);
    return refuse(option, said("a reading from {1} to {2}", {low, high}), text, error);
}

std::optional<std::vector<int>> parseBaudList(std::string_view text, std::string& error) {
    std::vector<int> bauds;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        const std::string_view item = text.substr(start, comma - start);
        const std::optional<int> baud = number<int>(item);
        // A repeated rate is refused like an unknown one, so the list holds each rate once and in
        // the order typed: "9600,2400" gives 9600 first.
        if (!baud || !isSensorBaud(*baud) || std::ranges::find(bauds, *baud) != bauds.end()) {
            error = said("--bauds takes a comma-separated list of 2400, 4800, 9600 and 19200, each "
                         "once, not {1}",
                         {quoted(text)});
            return std::nullopt;
        }
        bauds.push_back(*baud);
        if (comma == std::string_view::npos)
            return bauds;
        start = comma + 1;
    }
}

// An empty text stands for an option that was not given and keeps the default of ScanRange, so
// --from 240 alone gives 240 to 249.
std::optional<ScanRange> parseScanRange(const std::string& from, const std::string& to,
                                        std::string& error) {
    ScanRange range;
    const int last = kProbeStation - 1;
    if (!from.empty()) {
        const auto v =
            ranged<int>(from, "--from", kMinAddress, last, N_("an address from 1 to 249"), error);
        if (!v)
            return std::nullopt;
        range.from = *v;
    }
    if (!to.empty()) {
        const auto v =
            ranged<int>(to, "--to", kMinAddress, last, N_("an address from 1 to 249"), error);
        if (!v)
            return std::nullopt;
        range.to = *v;
    }
    // Compared only after both ends are settled. Each default is the outermost address allowed, so
    // this can fail only when both ends were given, as with 20 and 10.
    if (range.from > range.to) {
        error = said("--from {1} is above --to {2}: give --from N --to M with N <= M",
                     {std::to_string(range.from), std::to_string(range.to)});
        return std::nullopt;
    }
    return range;
}

std::string portLabel(std::string_view port) {
    // A server's port as HOST-PORT, in the characters a label carries: 10-0-0-5-4001.
    if (serial::isNetworkPort(port)) {
        std::string label(port.substr(port.find("://") + 3));
        std::ranges::replace_if(
            label,
            [](char c) {
                // The ranges are spelled out so that the locale has no say. The test is per byte,
                // so a character of two UTF-8 bytes becomes two dashes.
                return !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '-' || c == '_');
            },
            '-');
        return label;
    }
    // "/dev/ttyUSB0" gives "ttyUSB0", and a name without a slash, such as "COM3", is kept whole.
    const std::size_t slash = port.find_last_of('/');
    return std::string(slash == std::string_view::npos ? port : port.substr(slash + 1));
}

std::optional<std::string> parseLineName(std::string_view text, std::string& error) {
    // The test for empty text is needed because all_of is true for an empty range. The length
    // counts bytes, which equal characters for every text that passes.
    const bool fits = !text.empty() && text.size() <= 64 && std::ranges::all_of(text, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_';
    });
    if (!fits) {
        error = said("--name takes 1 to 64 letters, digits, '-' and '_', which MQTT topics, "
                     "Prometheus labels and influx tags all carry as they are, not {1}",
                     {quoted(text)});
        return std::nullopt;
    }
    return std::string(text);
}

std::string lineLabel(const GlobalOptions& options) {
    return options.name.empty() ? portLabel(options.port) : options.name;
}

} // namespace ht2207k::cli
