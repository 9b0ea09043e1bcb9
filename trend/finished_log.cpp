#include "trend/finished_log.h"

#include "trend/time_runs.h"

#include <cerrno>
#include <unistd.h>
#include <vector>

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
    std::vector<char> buffer(256 * 1024);
    for (;;) {
        const ssize_t n = ::read(file.fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            out.error = InputError::Unreadable;
            out.cause = errno;
            break;
        }
        if (n == 0)
            break;
        out.log->feed({buffer.data(), static_cast<std::size_t>(n)});
    }
    ::close(file.fd);
    out.log->finish();
    return out;
}

} // namespace ht2207k::trend
