/*
 * Runs mbpoll as a child process for a given time and takes its figures from what it prints. Its
 * standard output comes back through a pipe and is cut into lines; the time from a "-- Polling"
 * line to the line of register 4 is one latency. At the deadline the child is interrupted and
 * reaped, which also yields its CPU time for the report. A pipe or a spawn that fails returns 1
 * with nothing reported.
 */
#include "mbpollrun.h"

#include "measures.h"

#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Address, function, start, count and CRC: 1 + 1 + 2 + 2 + 2.
constexpr int kRequestBytes = 8;
// Address, function, byte count, five registers and CRC: 1 + 1 + 1 + 10 + 2. Changes with the "-c
// 5" below.
constexpr int kReplyBytes = 15;

} // namespace

int runMbpoll(const std::string& device, int baud, int seconds) {
    int out[2];
    if (pipe(out) != 0)
        return 1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // Line-buffered, so every line leaves mbpoll as it is printed. Registers 0 to 4, as the
    // tool reads them; PDU addressing (-0).
    std::vector<std::string> args{
        "stdbuf", "-oL",  "mbpoll", "-m", "rtu", "-b", std::to_string(baud),
        "-P",     "none", "-a",     "1",  "-0",  "-r", "0",
        "-c",     "5",    "-t",     "4",  "-l",  "50", "-o",
        "1",      device};
    std::vector<char*> argv;
    // The pointers lead into args, which must stay unchanged until the spawn.
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "stdbuf", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held this end open, read() would not report the end of output after mbpoll
    // exits.
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return 1;
    }

    std::vector<double> latencies;
    long started = 0;
    BenchClock::time_point pollingSince{};
    bool polling = false; // a request is out and its registers not yet printed
    std::string pending;
    const auto deadline = BenchClock::now() + std::chrono::seconds(seconds);
    while (BenchClock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        // Rounded up, so a last 0.4 ms waits 1 ms instead of spinning on a zero timeout.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - BenchClock::now());
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        // Taken before the lines are cut, so that work adds nothing to the latency.
        const auto now = BenchClock::now();
        if (n <= 0)
            break;
        pending.append(buffer, static_cast<std::size_t>(n));
        // A line still without its end stays in pending until the next read completes it.
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line.starts_with("-- Polling")) {
                // A poll whose register 4 is not printed counts as started but gives no latency;
                // the next one restarts the clock.
                ++started;
                pollingSince = now;
                polling = true;
            } else if (line.starts_with("[4]:") && polling) {
                latencies.push_back(micros(now - pollingSince));
                polling = false;
            }
        }
    }

    kill(pid, SIGINT);
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this one child. stdbuf replaces itself with mbpoll, so the pid is
    // mbpoll's.
    wait4(pid, &status, 0, &usage);
    close(out[0]);
    const double cpuUs = usage.ru_utime.tv_sec * 1e6 + usage.ru_utime.tv_usec +
                         usage.ru_stime.tv_sec * 1e6 + usage.ru_stime.tv_usec;

    const Spread latency = spreadOf(latencies);
    report("mbpoll.latency.us", latency);
    report("mbpoll.wire.us", wireMicros(kRequestBytes, kReplyBytes, baud));
    report("mbpoll.started", static_cast<double>(started));
    report("mbpoll.answered", static_cast<double>(latency.count));
    // Microseconds to milliseconds, then scaled to 1000 polls: 90000 us over 300 polls is 300 ms.
    // The 1 avoids dividing by zero when no poll started.
    report("mbpoll.cpu.per1000.ms", cpuUs / 1000.0 / std::max(1L, started) * 1000.0);
    return 0;
}
