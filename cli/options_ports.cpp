/*
 * Declares the ports subcommand, which has no options, so its check only records the verb and
 * reports no fault.
 */
#include "cli/verb_options.h"

namespace ht2207k::cli {

using namespace outputs;

VerbOptions addPortsOptions(CLI::App& app) {
    CLI::App* ports = app.add_subcommand("ports", "COM1..COM25: the device each opens and "
                                                  "whether it can be opened");
    return {ports, [](Invocation& inv, ValueChecks&) { inv.verb = Invocation::Ports; }};
}

} // namespace ht2207k::cli
