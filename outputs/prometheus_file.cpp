#include "outputs/prometheus_file.h"

#include "outputs/notice.h"
#include "outputs/prometheus_text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ht2207k::outputs {

std::string PrometheusFile::replace(const std::string& text) {
    // The collector reads only *.prom, so the temporary file's name hides it.
    std::string temp = m_path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return std::strerror(errno);
    std::string cause;
    // mkstemp gives 0600; the collector may run as another user.
    if (fchmod(fd, 0644) != 0)
        cause = std::strerror(errno);
    for (std::size_t done = 0; cause.empty() && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            cause = n < 0 ? std::strerror(errno) : "nothing written";
        else
            done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 && cause.empty())
        cause = std::strerror(errno);
    if (cause.empty() && std::rename(temp.c_str(), m_path.c_str()) != 0)
        cause = std::strerror(errno);
    if (!cause.empty())
        unlink(temp.c_str());
    return cause;
}

std::string PrometheusFile::start(const LineStatus& line) {
    const std::string cause = replace(prometheusText(line, m_withMqtt));
    if (!cause.empty())
        remove(); // an earlier run's file would say its sensors are up
    return cause;
}

void PrometheusFile::cycleDone(const LineStatus& line) {
    const std::string cause = replace(prometheusText(line, m_withMqtt));
    // A file that cannot be rewritten would show the last reading and up 1 for ever; removing
    // it needs no room, and node_exporter then shows no series rather than stale ones.
    const std::string removal = cause.empty() ? std::string() : remove();
    if (cause == m_failing)
        return;
    if (!cause.empty())
        notice("--prometheus: cannot write " + m_path + ": " + cause + "; " + removal +
               ", trying every cycle");
    else
        notice("--prometheus: " + m_path + " is written again");
    m_failing = cause;
}

std::string PrometheusFile::remove() {
    if (unlink(m_path.c_str()) == 0 || errno == ENOENT)
        return "it is removed";
    return std::string("it cannot be removed either (") + std::strerror(errno) + ")";
}

void PrometheusFile::close(const LineStatus& line) {
    cycleDone(line);
}

} // namespace ht2207k::outputs
