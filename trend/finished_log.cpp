/*
 * Reads a log file in one go, handing each chunk to the parser as it comes. The parser's finish is
 * called even when a read fails part way, so `log` can hold rows beside an Unreadable error.
 */
#include "trend/finished_log.h"

#include "trend/time_runs.h"

namespace ht2207k::trend {

FinishedLog readFinishedLog(const std::string& path) {
    FinishedLog out;
    out.path = path;
    const InputFile file = openInput(path);
    if (file.fd < 0) {
        out.error = file.error;
        out.cause = file.cause;
        return out;
    }
    struct stat st {};
    if (::fstat(file.fd, &st) == 0)
        out.log->setLatest(modifiedMillis(st) + kFutureAllowance);
    out.cause = readToEnd(file.fd, [&](std::string_view chunk) { out.log->feed(chunk); });
    if (out.cause != 0)
        out.error = InputError::Unreadable;
    out.log->finish();
    return out;
}

} // namespace ht2207k::trend
