/*
 * Declares the set subcommand with one nested subcommand for each parameter it can write. After
 * parsing, the check sees which of them was used, and from that picks the target, the parser and
 * the name shown in messages. The explain function answers when parsing failed because no
 * parameter was named.
 */
#include "cli/message_text.h"
#include "cli/verb_options.h"

#include <memory>
#include <string>

namespace ht2207k::cli {

using namespace outputs;

VerbOptions addSetOptions(CLI::App& app) {
    // One string serves all three parameters, because require_subcommand(1, 1) lets only one of
    // them through.
    auto value = std::make_shared<std::string>();
    CLI::App* set = app.add_subcommand("set", "write a parameter, then read it back");
    set->require_subcommand(1, 1);
    CLI::App* temperature = set->add_subcommand("temperature-offset", "-10.00 to 10.00 (°C)");
    CLI::App* humidity = set->add_subcommand("humidity-offset", "-10.00 to 10.00 (%RH)");
    CLI::App* baud = set->add_subcommand(
        "baud", "2400, 4800, 9600 or 19200; then reads at the new rate to confirm");
    // Not required here: a missing value gets the same message, with the range, as a bad one.
    for (CLI::App* sub : {temperature, humidity, baud})
        sub->add_option("value", *value, "the new value")->type_name("VALUE");
    // Without its parameter, or with one it does not have, set lists the three.
    const auto explain = [=](const CLI::ParseError& e) -> std::optional<std::string> {
        // get_subcommands() without a filter lists those that were parsed. If there is one, the
        // parameter was named and something else is missing, so the list of three would not help.
        if (!dynamic_cast<const CLI::RequiredError*>(&e) || set->get_subcommands().size() > 0)
            return std::nullopt;
        return said("set takes what to write and the value: {1}, {2} or {3}, as in set {3} 19200",
                    {temperature->get_name(), humidity->get_name(), baud->get_name()});
    };
    return {set,
            [=](Invocation& inv, ValueChecks& c) {
                inv.verb = Invocation::Set;
                checkOneAddress(inv, c);
                // A CLI::App converts to true once it was parsed. A rate is stored as it is, 19200
                // as 19200, while an offset is stored in hundredths, 1.5 as 150.
                if (*baud) {
                    inv.set.target = SetOptions::Baud;
                    c.take(inv.set.value,
                           [&](std::string& e) { return parseBaud(*value, "set baud", e); });
                    return;
                }
                // With exactly one parameter parsed and baud ruled out, not humidity means
                // temperature.
                const bool humidityOffset = static_cast<bool>(*humidity);
                inv.set.target =
                    humidityOffset ? SetOptions::HumidityOffset : SetOptions::TemperatureOffset;
                c.take(inv.set.value, [&](std::string& e) {
                    return parseOffset(
                        *value, humidityOffset ? "set humidity-offset" : "set temperature-offset",
                        e);
                });
            },
            explain};
}

} // namespace ht2207k::cli
