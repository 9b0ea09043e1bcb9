#pragma once

#include "cli/command_line.h"
#include "cli/output_error.h"
#include "line/address_state.h"
#include "outputs/gateway_outputs.h"

#include <memory>
#include <string>

namespace ht2207k::cli {

// Every output a watch's options ask for, chosen in this one place: standard output (and -o),
// --prometheus and --mqtt. Nothing, with `error` saying why, when an output cannot start (a
// folder that takes no file, an unreadable password file).
std::unique_ptr<outputs::GatewayOutputs> watchOutputs(const GlobalOptions& options,
                                                      const WatchOptions& watch,
                                                      const line::LineStatus& line,
                                                      OutputError& error);

} // namespace ht2207k::cli
