/*
 * Finds out whether a host accepts TCP connections, trying its resolved addresses in turn until
 * one answers or the caller asks to stop. tryAddress makes one non-blocking connect and closes the
 * socket whatever the result; probeBroker keeps the first address that answers and the cause for
 * each one that failed before it. The time limit holds per address, so three silent ones at 2 s
 * take about 6 s.
 */
#include "outputs/broker_probe.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ht2207k::outputs {

namespace {

using Clock = std::chrono::steady_clock;
// The longest single poll(), and so about the longest a stop request waits to be noticed.
constexpr auto kSlice = std::chrono::milliseconds(50);

std::string numericAddress(const addrinfo& a) {
    char text[INET6_ADDRSTRLEN] = {};
    const void* raw =
        a.ai_family == AF_INET6
            ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(a.ai_addr)->sin6_addr)
            : &reinterpret_cast<const sockaddr_in*>(a.ai_addr)->sin_addr;
    inet_ntop(a.ai_family, raw, text, sizeof text);
    return text;
}

LinkCause systemCause(int error) {
    return {.kind = LinkCause::System, .error = error};
}

// None when the address took the connection, else the cause; None with `stopped` set on a stop.
LinkCause tryAddress(const addrinfo& a, std::chrono::milliseconds limit,
                     const std::function<bool()>& stopping, bool& stopped) {
    // Non-blocking, so that connect() returns at once and the waiting is done in poll(), where a
    // stop and the limit can end it.
    const int fd = socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol);
    if (fd < 0)
        return systemCause(errno);
    LinkCause cause;
    if (connect(fd, a.ai_addr, a.ai_addrlen) != 0) {
        if (errno != EINPROGRESS) {
            cause = systemCause(errno);
        } else {
            const auto until = Clock::now() + limit;
            pollfd p{fd, POLLOUT, 0};
            int ready = 0;
            while ((ready = poll(&p, 1, static_cast<int>(kSlice.count()))) == 0 ||
                   (ready < 0 && errno == EINTR)) {
                if (stopping()) {
                    stopped = true;
                    break;
                }
                // Looked at only after an empty slice or a signal: with a limit of 120 ms and full
                // slices, the wait ends at about 150 ms.
                if (Clock::now() >= until)
                    break;
            }
            // A socket turns writable when the connect fails as well as when it succeeds; SO_ERROR
            // tells which. If getsockopt() itself fails, error is still 0 and errno holds the
            // cause.
            int error = 0;
            socklen_t size = sizeof error;
            if (stopped)
                cause = {};
            else if (ready <= 0)
                cause = {.kind = LinkCause::NoAnswer, .time = limit};
            else if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
                cause = systemCause(error ? error : errno);
        }
    }
    close(fd);
    return cause;
}

} // namespace

BrokerProbe probeBroker(const std::string& host, int port, std::chrono::milliseconds perAddress,
                        const std::function<bool()>& stopping) {
    BrokerProbe probe;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (const int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
        rc != 0) {
        probe.failure = {.kind = LinkCause::Unresolved, .code = rc, .host = host};
        return probe;
    }
    for (const addrinfo* a = found; a; a = a->ai_next) {
        // numericAddress reads whatever is not IPv6 as an IPv4 address, so other families must not
        // reach it.
        if (a->ai_family != AF_INET && a->ai_family != AF_INET6)
            continue;
        bool stopped = false;
        const LinkCause cause = tryAddress(*a, perAddress, stopping, stopped);
        // Must come before the test for None, which a stopped attempt returns too and which would
        // pass for an answer.
        if (stopped)
            break;
        if (cause.kind == LinkCause::None) {
            probe.answered = BrokerProbe::Address{a->ai_family, numericAddress(*a)};
            break;
        }
        probe.refusals.push_back({numericAddress(*a), cause});
    }
    freeaddrinfo(found);
    // Refusals gathered before an address that answered stay in the list but do not make the probe
    // a failure.
    if (!probe.answered && !probe.refusals.empty())
        probe.failure = {.kind = LinkCause::NoAddressAnswers, .host = host};
    return probe;
}

} // namespace ht2207k::outputs
