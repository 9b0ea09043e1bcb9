#include "cli/commands.h"

#include "cli/error_text.h"
#include "cli/exit_status.h"
#include "cli/session.h"
#include "line/address_state.h"
#include "outputs/prometheus_file.h"

namespace ht2207k::cli {

using namespace line;
using namespace outputs;

// What the watch leaves at its end, for a watch that could not leave it (killed, crashed, out
// of memory): every address up 0 and without readings, so no alert waits on a stale "up".
int runMarkDown(const GlobalOptions& options, const WatchOptions& watch) {
    LineStatus line = lineOf(lineLabel(options), options.addresses);
    markAllDown(line);
    PrometheusFile file(watch.prometheusFile, !watch.mqtt.url.empty(), nullptr);
    if (const TextfileError cause = file.start(line); !cause.ok()) {
        OutputError error;
        error.kind = OutputError::Textfile;
        error.path = watch.prometheusFile;
        error.textfile = cause;
        printError(outputErrorText(error));
        return kExitOutputLost;
    }
    return kExitDone;
}

} // namespace ht2207k::cli
