#include "trend/finished_log.h"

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
    out.cause = readToEnd(file.fd, [&](std::string_view chunk) { out.log->feed(chunk); });
    if (out.cause != 0)
        out.error = InputError::Unreadable;
    out.log->finish();
    return out;
}

} // namespace ht2207k::trend
