#include "cli/verb_options.h"

#include <memory>
#include <string>

namespace ht2207k::cli {

namespace {

struct WatchTexts {
    std::string interval = "1000", count, file;
    CLI::Option* countGiven = nullptr;
};

} // namespace

VerbOptions addWatchOptions(CLI::App& app) {
    auto t = std::make_shared<WatchTexts>();
    CLI::App* watch = app.add_subcommand("watch", "a reading every interval until the count or "
                                                  "Ctrl-C; a summary at the end");
    watch
        ->add_option("-i,--interval", t->interval,
                     "ms between requests, 50 to 3600000; default 1000")
        ->type_name("MS");
    t->countGiven =
        watch->add_option("-n,--count", t->count, "requests (answered or not)")->type_name("COUNT");
    watch->add_option("-o,--output", t->file, "also append the readings to FILE")
        ->type_name("FILE");
    return {watch, [t](Invocation& inv, ValueChecks& c) {
                inv.verb = Invocation::Watch;
                c.take(inv.watch.intervalMs,
                       [&](std::string& e) { return parseInterval(t->interval, e); });
                if (t->countGiven->count() > 0)
                    c.take(inv.watch.count,
                           [&](std::string& e) { return parseCount(t->count, e); });
                inv.watch.file = t->file;
            }};
}

} // namespace ht2207k::cli
