// ht2207k-sim: a simulated HT2207K sensor on a pseudo-terminal, for trying the service tool
// without hardware. See --help.

#include "sim/link_path.h"
#include "sim/options.h"
#include "sim/serial_line.h"
#include "sim/serve_loop.h"
#include "sim/sim_text.h"
#include "sim/tap_line.h"
#include "words/catalogue.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace ht2207k::sim;

namespace {

int g_stopWrite = -1;

void onStopSignal(int) {
    // Only async-signal-safe work here: wake the serve loop through its pipe.
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = write(g_stopWrite, &byte, 1);
}

// A pipe that SIGINT, SIGTERM and SIGHUP write to; its read end is returned.
int stopPipe() {
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    for (int fd : fds)
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    g_stopWrite = fds[1];
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    return fds[0];
}

// "address 1, 9600 baud", and for several sensors each so, joined by "; ". A line scripts
// wait for and read, as the links' lines: in these words in every language.
std::string sensorList(const std::vector<SensorOptions>& sensors) {
    std::string list;
    for (const SensorOptions& s : sensors) {
        if (!list.empty())
            list += "; ";
        list += "address " + std::to_string(s.address) + ", " + std::to_string(s.baud) + " baud";
    }
    return list;
}

// The links placed so far, each to its line, removed together at exit.
class Links {
public:
    Links() = default;
    Links(const Links&) = delete;
    Links& operator=(const Links&) = delete;
    ~Links() {
        for (const auto& [link, target] : m_placed)
            removeLink(link, target);
    }

    // Places `link` (if one is asked for) and says so on standard output.
    bool place(const char* what, const std::string& link, const std::string& target,
               std::string& error) {
        if (link.empty())
            return true;
        if (!placeLink(link, target, error))
            return false;
        m_placed.emplace_back(link, target);
        std::printf("ht2207k-sim: %s %s -> %s\n", what, link.c_str(), target.c_str());
        return true;
    }

private:
    std::vector<std::pair<std::string, std::string>> m_placed;
};

} // namespace

int main(int argc, char** argv) {
    ht2207k::words::openCatalogue(argv[0]);
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    std::string error;
    const std::optional<Options> options = parseOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "%s\n", said("ht2207k-sim: {1}", {error}).c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }

    // The line starts at the first sensor's rate; on a pty the master then sets its own.
    const int baud = options->sensors.front().baud;
    std::optional<SerialLine> line = options->device.empty()
                                         ? openPseudoTerminal(baud, error)
                                         : openDevice(options->device, baud, error);
    if (!line) {
        std::fprintf(stderr, "%s\n", said("ht2207k-sim: {1}", {error}).c_str());
        return 1;
    }
    const int stopFd = stopPipe();
    if (stopFd < 0) {
        std::fprintf(stderr, "%s\n",
                     said("ht2207k-sim: pipe: {1}", {std::strerror(errno)}).c_str());
        return 1;
    }
    std::optional<TapLine> tap;
    if (!options->tap.empty()) {
        tap = openTap(baud, options->tapBatch, error);
        if (!tap) {
            std::fprintf(stderr, "%s\n", said("ht2207k-sim: the tap: {1}", {error}).c_str());
            return 1;
        }
    }
    Links links;
    if (!links.place("linked", options->link, line->path, error) ||
        (tap && !links.place("tap linked", options->tap, tap->pty.path, error))) {
        std::fprintf(stderr, "%s\n", said("ht2207k-sim: {1}", {error}).c_str());
        return 1;
    }
    // The line a script waits for: once it is out, the path (and the links) can be opened.
    std::printf("ht2207k-sim: serving %s (%s)\n", line->path.c_str(),
                sensorList(options->sensors).c_str());
    std::fflush(stdout);

    const int status = serveLine(*line, *options, stopFd, tap ? &*tap : nullptr);
    if (tap && tap->bus.dropped > 0)
        std::fprintf(stderr, "%s\n",
                     said("ht2207k-sim: the tap dropped {1} its reader did not take in time",
                          {counted(static_cast<long>(tap->bus.dropped), "{1} byte", "{1} bytes")})
                         .c_str());
    return status;
}
