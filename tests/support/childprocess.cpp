/*
 * Runs a program with its standard output and error on two pipes and gathers both as text, without
 * a thread of its own. Reading happens in collect(), which the text waits, waitExit() and the two
 * accessors call, so the pipes are emptied just while a caller is inside one of these. waitExit()
 * reaps the child and then reads what is left; a child not reaped by then is killed in the
 * destructor. runProgram() wraps the whole sequence in one call.
 */
#include "childprocess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Sets the descriptor to -1, the mark for closed used throughout: a second call does nothing, and
// poll() skips negative descriptors.
void closeFd(int& fd) {
    if (fd >= 0)
        close(fd);
    fd = -1;
}

} // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::vector<std::string>& env) {
    int out[2], err[2];
    if (pipe(out) != 0)
        return;
    if (pipe(err) != 0) {
        close(out[0]);
        close(out[1]);
        return;
    }
    // Built before fork: the child only execs.
    std::vector<std::string> argStore{program};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The given variables take the place of the inherited ones of the same name: getenv()
    // finds the first of two.
    const auto nameOf = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
    // Names are compared up to the "=", so a given "A=2" drops an inherited "A=1" and leaves
    // "AB=1" in place.
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e)
        if (std::none_of(env.begin(), env.end(),
                         [&](const std::string& given) { return nameOf(given) == nameOf(*e); }))
            envStore.emplace_back(*e);
    envStore.insert(envStore.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (std::string& e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    m_pid = fork();
    if (m_pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        // A child that reads its input gets end of file at once instead of waiting on the test's
        // terminal.
        const int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0)
            dup2(devnull, STDIN_FILENO);
        close(out[0]);
        close(out[1]);
        close(err[0]);
        close(err[1]);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // With these write ends open in the parent, the pipes would never reach their end after the
    // child exits.
    close(out[1]);
    close(err[1]);
    m_out = out[0];
    m_err = err[0];
    if (m_pid < 0) {
        closeFd(m_out);
        closeFd(m_err);
    }
}

ChildProcess::~ChildProcess() {
    if (m_pid > 0 && !m_status) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    closeFd(m_out);
    closeFd(m_err);
}

// One round of reading, at most 4096 bytes per stream. False means both pipes are closed; a
// timeout still returns true, so callers keep their own deadline.
bool ChildProcess::collect(std::chrono::milliseconds wait) {
    pollfd fds[2] = {{m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
    if (m_out < 0 && m_err < 0)
        return false;
    if (poll(fds, 2, static_cast<int>(wait.count())) <= 0)
        return true;
    // A hangup also sets revents, and the read then returns 0 and closes the descriptor. An
    // interrupted read leaves it open for the next round.
    const auto drain = [](pollfd& p, int& fd, std::string& into) {
        if (fd < 0 || p.revents == 0)
            return;
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0)
            into.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            closeFd(fd);
    };
    drain(fds[0], m_out, m_stdout);
    drain(fds[1], m_err, m_stderr);
    return true;
}

bool ChildProcess::waitFor(const std::string& stream, std::string_view text,
                           std::chrono::milliseconds limit) {
    const Clock::time_point deadline = Clock::now() + limit;
    while (stream.find(text) == std::string::npos) {
        // Rounded up, so that 0.4 ms left becomes a wait of 1 ms and not a zero that ends the loop
        // early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 || !collect(left))
            return stream.find(text) != std::string::npos;
    }
    return true;
}

bool ChildProcess::waitForOutput(std::string_view text, std::chrono::milliseconds limit) {
    return waitFor(m_stdout, text, limit);
}

bool ChildProcess::waitForError(std::string_view text, std::chrono::milliseconds limit) {
    return waitFor(m_stderr, text, limit);
}

void ChildProcess::signal(int sig) {
    if (m_pid > 0 && !m_status)
        kill(m_pid, sig);
}

std::optional<int> ChildProcess::waitExit(std::chrono::milliseconds limit) {
    const Clock::time_point deadline = Clock::now() + limit;
    while (m_pid > 0 && !m_status) {
        int status = 0;
        rusage usage{};
        // wait4 also gives the resource use of this one child, which a plain waitpid would not. It
        // runs before the deadline check, so even a limit of zero notices a child that has already
        // exited.
        if (wait4(m_pid, &status, WNOHANG, &usage) == m_pid) {
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            m_peakKiB = usage.ru_maxrss;
            break;
        }
        if (Clock::now() >= deadline)
            return std::nullopt;
        // Reading the pipes meanwhile keeps a talkative child from blocking on a full one.
        if (!collect(std::chrono::milliseconds(10)))
            usleep(10000);
    }
    // The pipes reach their end once the child is gone: read them to it, within a bound.
    const Clock::time_point drained = Clock::now() + std::chrono::seconds(2);
    // The bound matters when the child left a process of its own behind that still holds a pipe
    // open.
    while ((m_out >= 0 || m_err >= 0) && Clock::now() < drained)
        collect(std::chrono::milliseconds(10));
    return m_status;
}

const std::string& ChildProcess::out() {
    collect(std::chrono::milliseconds(0));
    return m_stdout;
}

const std::string& ChildProcess::err() {
    collect(std::chrono::milliseconds(0));
    return m_stderr;
}

Finished runProgram(const std::string& program, const std::vector<std::string>& args,
                    const std::vector<std::string>& env, std::chrono::milliseconds limit) {
    ChildProcess child(program, args, env);
    Finished finished;
    // Must precede out() and err(), which read one round each; the exit wait is what drains the
    // pipes. On a timeout the status stays empty and the child is killed on return.
    finished.status = child.waitExit(limit);
    finished.out = child.out();
    finished.err = child.err();
    finished.peakMemoryKiB = child.peakMemoryKiB();
    return finished;
}
