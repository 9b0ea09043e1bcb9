/*
 * Declares the monitor subcommand, and its check fills inv.monitor with the frame count and the
 * output file. The texts sit in a shared MonitorTexts that CLI11 fills during parsing and the
 * check reads afterwards.
 */
#include "cli/message_text.h"
#include "cli/verb_options.h"

#include <memory>
#include <string>

namespace ht2207k::cli {

using namespace outputs;

namespace {

struct MonitorTexts {
    std::string count, file;
    CLI::Option* countGiven = nullptr;
};

} // namespace

VerbOptions addMonitorOptions(CLI::App& app) {
    auto t = std::make_shared<MonitorTexts>();
    CLI::App* monitor = app.add_subcommand(
        "monitor", "listen to a bus another master drives, through a second adapter: every "
                   "request and reply heard, until the count or Ctrl-C; nothing is sent and the "
                   "port is not locked; a summary at the end");
    t->countGiven =
        monitor->add_option("-n,--count", t->count, "frames to print (garbage included), then stop")
            ->type_name("FRAMES");
    monitor->add_option("-o,--output", t->file, "also append the frames to FILE")
        ->type_name("FILE");
    return {monitor, [t](Invocation& inv, ValueChecks& c) {
                inv.verb = Invocation::Monitor;
                // The count has no default text, so when it is absent it is not parsed and
                // inv.monitor.frames keeps its initial value.
                if (t->countGiven->count() > 0)
                    c.take(inv.monitor.frames,
                           [&](std::string& e) { return parseCount(t->count, e); });
                inv.monitor.file = t->file;
                // This may set inv.global.format from the file's extension, so the influx test
                // must follow it; before it, a format taken from the file would go untested.
                checkFileFormat(inv.monitor.file, inv.global, c);
                if (inv.global.format == Format::Influx)
                    c.fail(said("monitor writes text, csv or json, not influx"));
            }};
}

} // namespace ht2207k::cli
