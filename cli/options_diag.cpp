#include "cli/verb_options.h"

#include <memory>
#include <string>

namespace ht2207k::cli {

using namespace outputs;

namespace {

constexpr long kMaxDiagRequests = 100000;

} // namespace

VerbOptions addDiagOptions(CLI::App& app) {
    auto requests = std::make_shared<std::string>("200");
    CLI::App* diag = app.add_subcommand(
        "diag", "time N reads of one address, count what came back, and name what is wrong with "
                "the line and how to mend it");
    diag->add_option("-n,--count", *requests,
                     "read requests, 1 to 100000, each tried once; "
                     "default 200")
        ->type_name("N");
    return {diag, [requests](Invocation& inv, ValueChecks& c) {
                inv.verb = Invocation::Diag;
                checkOneAddress(inv, c);
                if (inv.global.format != Format::Text && inv.global.format != Format::Json)
                    c.fail("diag prints text or json");
                c.take(inv.diag.requests, [&](std::string& e) {
                    return parseCountIn(*requests, "--count", 1, kMaxDiagRequests, e);
                });
            }};
}

} // namespace ht2207k::cli
