/*
 * Declares the diag subcommand, whose check stores a request count and, if asked, a log file to
 * read instead of the line. The option texts live in shared strings that the check holds, because
 * CLI11 fills them after addDiagOptions has returned. Output is limited to text and json.
 */
#include "cli/message_text.h"
#include "cli/verb_options.h"

#include <memory>
#include <string>

namespace ht2207k::cli {

using namespace outputs;

namespace {

// The help text below spells out the same limit, so the two must change together.
constexpr long kMaxDiagRequests = 100000;

} // namespace

VerbOptions addDiagOptions(CLI::App& app) {
    auto requests = std::make_shared<std::string>("200");
    CLI::App* diag = app.add_subcommand(
        "diag", "time N reads of one address, count what came back, and name what is wrong with "
                "the line and how to mend it");
    CLI::Option* count = diag->add_option("-n,--count", *requests,
                                          "read requests, 1 to 100000, each tried once; "
                                          "default 200")
                             ->type_name("N");
    auto fromLog = std::make_shared<std::string>();
    CLI::Option* fromLogGiven =
        diag->add_option("--from-log", *fromLog,
                         "count the reads in a traffic log (the window's --log file, monitor's -o "
                         "file) instead of the line; opens no port")
            ->type_name("FILE");
    return {diag, [requests, count, fromLog, fromLogGiven](Invocation& inv, ValueChecks& c) {
                inv.verb = Invocation::Diag;
                checkOneAddress(inv, c);
                if (inv.global.format != Format::Text && inv.global.format != Format::Json)
                    c.fail(said("diag prints text or json"));
                // Without --count this parses the initial "200", so requests is set on every run,
                // even with a log.
                c.take(inv.diag.requests, [&](std::string& e) {
                    return parseCountIn(*requests, "--count", 1, kMaxDiagRequests, e);
                });
                if (fromLogGiven->count() > 0) {
                    // Tested inside the count() branch, because an empty string alone looks the
                    // same as an option that was not given.
                    if (fromLog->empty())
                        c.fail(said("--from-log takes a file, not an empty text"));
                    // The string holds "200" from the start, so only count() shows that the user
                    // typed --count.
                    if (count->count() > 0)
                        c.fail(said(
                            "--count is for the line: --from-log counts every read in the log"));
                    inv.diag.fromLog = *fromLog;
                }
            }};
}

} // namespace ht2207k::cli
