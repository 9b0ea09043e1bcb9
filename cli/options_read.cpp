/*
 * Declares the read subcommand, which has no options, so its check only records the verb.
 */
#include "cli/verb_options.h"

namespace ht2207k::cli {

using namespace outputs;

VerbOptions addReadOptions(CLI::App& app) {
    CLI::App* read = app.add_subcommand("read", "one reading");
    return {read, [](Invocation& inv, ValueChecks&) { inv.verb = Invocation::Read; }};
}

} // namespace ht2207k::cli
