#pragma once

#include "trend/input_file.h"
#include "trend/log_parser.h"

#include <memory>
#include <string>

namespace ht2207k::trend {

// A log read to its end as a finished file, for a report, a gate or an export: no window and
// no event loop. `error` says why nothing was read (Missing, Unreadable with `cause`).
struct FinishedLog {
    std::string path;
    InputError error = InputError::None;
    int cause = 0;
    std::unique_ptr<LogParser> log = std::make_unique<LogParser>();
};

FinishedLog readFinishedLog(const std::string& path);

} // namespace ht2207k::trend
