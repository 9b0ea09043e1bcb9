#include "cli/message_text.h"
#include "cli/verb_options.h"

#include <memory>
#include <string>

namespace ht2207k::cli {

using namespace outputs;

VerbOptions addMarkDownOptions(CLI::App& app, const VerbOptions& watch) {
    auto file = std::make_shared<std::string>();
    CLI::App* markDown = app.add_subcommand(
        "mark-down", "write the watch's Prometheus textfile with every address down and no "
                     "reading, as after a crash; opens no port");
    markDown
        ->add_option("--prometheus", *file,
                     "the textfile; default the watch's --prometheus ([watch] in --config)")
        ->type_name("FILE");
    // The watch's own options, from the config's [watch] section as the watch would take
    // them, so the file and its families are the ones the watch wrote.
    return {markDown, [file, check = watch.check](Invocation& inv, ValueChecks& c) {
                check(inv, c);
                inv.verb = Invocation::MarkDown;
                if (!file->empty())
                    inv.watch.prometheusFile = *file;
                if (inv.watch.prometheusFile.empty())
                    c.fail(said("mark-down needs --prometheus FILE, or prometheus under [watch] in "
                                "--config"));
            }};
}

} // namespace ht2207k::cli
