#include "outputs/prometheus_file.h"

#include "outputs/prometheus_text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ht2207k::outputs {

namespace {

TextfileError failed(int error) {
    return {TextfileError::Failed, error};
}

} // namespace

TextfileError PrometheusFile::replace(const std::string& text) {
    // The collector reads only *.prom, so the temporary file's name hides it.
    std::string temp = m_path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return failed(errno);
    TextfileError cause;
    // mkstemp gives 0600; the collector may run as another user.
    if (fchmod(fd, 0644) != 0)
        cause = failed(errno);
    for (std::size_t done = 0; cause.ok() && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            cause = n < 0 ? failed(errno) : TextfileError{TextfileError::NothingWritten, 0};
        else
            done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 && cause.ok())
        cause = failed(errno);
    if (cause.ok() && std::rename(temp.c_str(), m_path.c_str()) != 0)
        cause = failed(errno);
    if (!cause.ok())
        unlink(temp.c_str());
    return cause;
}

TextfileError PrometheusFile::start(const LineStatus& line) {
    const TextfileError cause = replace(prometheusText(line, m_withMqtt));
    if (!cause.ok())
        remove(); // an earlier run's file would say its sensors are up
    return cause;
}

void PrometheusFile::cycleDone(const LineStatus& line) {
    const TextfileError cause = replace(prometheusText(line, m_withMqtt));
    // A file that cannot be rewritten would show the last reading and up 1 for ever; removing
    // it needs no room, and node_exporter then shows no series rather than stale ones.
    const int removeError = cause.ok() ? 0 : remove();
    if (cause == m_failing)
        return;
    if (m_tell)
        m_tell(m_path, {cause, removeError});
    m_failing = cause;
}

int PrometheusFile::remove() {
    if (unlink(m_path.c_str()) == 0 || errno == ENOENT)
        return 0;
    return errno;
}

void PrometheusFile::close(const LineStatus& line) {
    cycleDone(line);
}

} // namespace ht2207k::outputs
