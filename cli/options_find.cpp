/*
 * Declares the find subcommand with a check that fills inv.find and an explain function that
 * rewords one kind of CLI11 parse error. The check runs after parsing on the texts held in the
 * shared FindTexts, starting from the default rates and the default scan range and replacing what
 * was given. The explain function serves the case where parsing itself fails.
 */
#include "cli/verb_options.h"

#include "cli/line_text.h"
#include "cli/message_text.h"
#include "line/find_plan.h"

#include <memory>
#include <string>

namespace ht2207k::cli {

using namespace line;
using namespace outputs;

namespace {

struct FindTexts {
    std::string bauds, from, to;
    CLI::Option* fromGiven = nullptr;
    CLI::Option* toGiven = nullptr;
    bool all = false;
};

} // namespace

VerbOptions addFindOptions(CLI::App& app) {
    auto t = std::make_shared<FindTexts>();
    // Worded here, with the waits in it; the help's translation of it finds no msgid to change.
    CLI::App* find = app.add_subcommand(
        "find", said("look for sensors: first a quick station-250 address read at each rate, "
                     "then, when that finds none, the same read with the full -t; where it is "
                     "garbled (several sensors) or --from/--to are given, a read of each address "
                     "with a wait of {1} baud per address (at most -t)",
                     {scanWaitsText(defaultFindBauds(), GlobalOptions{}.timeoutMs)}));
    find->add_flag("--all", t->all,
                   "go on through every rate after a sensor was found (sensors at several rates)");
    find->add_option("--bauds", t->bauds, "comma-separated rates; default 9600,19200,4800,2400")
        ->type_name("LIST");
    t->fromGiven =
        find->add_option("--from", t->from, "first address of the scan; default 1")->type_name("N");
    t->toGiven =
        find->add_option("--to", t->to, "last address of the scan; default 249")->type_name("M");
    // "--bauds: 1 required LIST missing" says what is missing, not what it takes.
    const auto explain = [find](const CLI::ParseError& e) -> std::optional<std::string> {
        // The message starts with the option's name and a colon, so "--bauds: 1 required LIST
        // missing" is cut to "--bauds". If find has no such option the lookup gives a null
        // pointer, which the next test catches.
        const std::string what = e.what();
        const CLI::Option* option = find->get_option_no_throw(what.substr(0, what.find(':')));
        // Only a wrong number of arguments to one of find's own options is reworded; nullopt means
        // this function has no text of its own for the error.
        if (!dynamic_cast<const CLI::ArgumentMismatch*>(&e) || !option)
            return std::nullopt;
        return said("find {1} takes {2} ({3})", {option->get_name(), option->get_type_name(),
                                                 said(option->get_description().c_str())});
    };
    return {find,
            [t](Invocation& inv, ValueChecks& c) {
                inv.verb = Invocation::Find;
                checkOneAddress(inv, c);
                // The defaults go in first, so an absent or empty --bauds leaves them standing.
                inv.find.bauds = defaultFindBauds();
                if (!t->bauds.empty())
                    c.take(inv.find.bauds,
                           [&](std::string& e) { return parseBaudList(t->bauds, e); });
                // Taken from count() and not from the values: --from 1 equals the default start
                // but still asks for the scan of each address.
                inv.find.rangeGiven = t->fromGiven->count() > 0 || t->toGiven->count() > 0;
                inv.find.all = t->all;
                c.take(inv.find.range,
                       [&](std::string& e) { return parseScanRange(t->from, t->to, e); });
            },
            explain};
}

} // namespace ht2207k::cli
