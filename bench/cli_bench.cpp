// ht2207k-cli-bench: the command line's figures, for bench/cli.sh.
//   ht2207k-cli-bench wall REPEATS PROGRAM ARGS...
//     runs the program REPEATS times to its end: "wall.ms.median", "wall.ms.max", "status"
//   ht2207k-cli-bench cpu MARKER READINGS PROGRAM ARGS...
//     runs the program until its standard output has shown MARKER once and then READINGS
//     more times, then ends it with SIGINT. Between the first marker and the last it reads
//     the process's time on a CPU (/proc/PID/schedstat, nanoseconds, user and system alike)
//     and its voluntary context switches: "cpu.us.per.reading", "switches.per.reading"
//   ht2207k-cli-bench once PROGRAM ARGS...
//     runs the program once to its end: "cpu.us", its user and system time (wait4's rusage),
//     and "status"
// Not a test: the figures depend on the machine.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

pid_t spawn(const std::vector<std::string>& args, int* out) {
    int pipeFds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out) {
        if (pipe(pipeFds) != 0)
            return -1;
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", 1, 0);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", 1, 0);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (out) {
        close(pipeFds[1]);
        *out = pipeFds[0];
    }
    return rc == 0 ? pid : -1;
}

long long onCpuNs(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    long long ns = -1;
    in >> ns;
    return ns;
}

long voluntarySwitches(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::stol(line.substr(line.find(':') + 1));
    return -1;
}

int wall(int repeats, const std::vector<std::string>& args) {
    std::vector<double> ms;
    int status = 0;
    for (int i = 0; i < repeats; ++i) {
        const auto start = Clock::now();
        const pid_t pid = spawn(args, nullptr);
        if (pid < 0)
            return 1;
        int ws = 0;
        waitpid(pid, &ws, 0);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("wall.ms.median %.1f\nwall.ms.max %.1f\nstatus %d\n", ms[ms.size() / 2], ms.back(),
                status);
    return 0;
}

int cpu(const std::string& marker, int readings, const std::vector<std::string>& args) {
    int out = -1;
    const pid_t pid = spawn(args, &out);
    if (pid < 0)
        return 1;
    std::string text;
    std::size_t seen = 0, from = 0;
    long long cpuFirst = 0;
    long switchesFirst = 0;
    const auto deadline = Clock::now() + std::chrono::minutes(10);
    while (seen < static_cast<std::size_t>(readings) + 1 && Clock::now() < deadline) {
        pollfd p{out, POLLIN, 0};
        if (poll(&p, 1, 1000) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = read(out, buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t at; (at = text.find(marker, from)) != std::string::npos;) {
            from = at + marker.size();
            if (++seen == 1) {
                cpuFirst = onCpuNs(pid);
                switchesFirst = voluntarySwitches(pid);
            }
        }
    }
    const long long cpuLast = onCpuNs(pid);
    const long switchesLast = voluntarySwitches(pid);
    kill(pid, SIGINT);
    int ws = 0;
    waitpid(pid, &ws, 0);
    close(out);
    if (seen < static_cast<std::size_t>(readings) + 1)
        return 1;
    std::printf("cpu.us.per.reading %.1f\nswitches.per.reading %.2f\n",
                static_cast<double>(cpuLast - cpuFirst) / 1000.0 / readings,
                static_cast<double>(switchesLast - switchesFirst) / readings);
    return 0;
}

int once(const std::vector<std::string>& args) {
    const pid_t pid = spawn(args, nullptr);
    if (pid < 0)
        return 1;
    int ws = 0;
    rusage usage{};
    if (wait4(pid, &ws, 0, &usage) != pid)
        return 1;
    const auto us = [](const timeval& t) { return t.tv_sec * 1000000LL + t.tv_usec; };
    std::printf("cpu.us %lld\nstatus %d\n", us(usage.ru_utime) + us(usage.ru_stime),
                WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws));
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 3 && args[0] == "wall")
        return wall(std::stoi(args[1]), {args.begin() + 2, args.end()});
    if (args.size() >= 4 && args[0] == "cpu")
        return cpu(args[1], std::stoi(args[2]), {args.begin() + 3, args.end()});
    if (args.size() >= 2 && args[0] == "once")
        return once({args.begin() + 1, args.end()});
    std::fputs("usage: ht2207k-cli-bench wall REPEATS PROGRAM ARGS... | cpu MARKER READINGS "
               "PROGRAM ARGS... | once PROGRAM ARGS...\n",
               stderr);
    return 2;
}
