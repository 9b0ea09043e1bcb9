// The lock folder as every local user can write it: ht2207k-cli's read and ports against lock
// files that are no locks, a read-only lock folder, a stale lock raced for by six processes,
// and other users' opens after a run as root. Runs through lock_namespace.sh, in a mount
// namespace whose /run/lock is the test's own; the programs are child processes against
// ht2207k-sim on a pseudo-terminal the test starts. Every wait is bounded.

#include "childprocess.h"
#include "lock_folder_line.h"
#include "process_checks.h"
#include "serial/free_pty.h"
#include "serial/port_lock.h"
#include "sim_on_pty.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <poll.h>
#include <pwd.h>
#include <sstream>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto kStartWait = 10s;
// A program that meets a bad lock ends at once; past this it is taken to hang.
constexpr auto kEndWait = 5s;

std::string hostName() {
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    return host;
}

// How a program run ended: by itself within the bound, or not (then SIGINT was sent).
struct Ending {
    std::optional<int> status;
    bool byItself = false;
    std::string out, err;
};

Ending runToEnd(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    ChildProcess child(args.front(), {args.begin() + 1, args.end()}, env);
    Ending ending;
    ending.status = child.waitExit(kEndWait);
    ending.byItself = ending.status.has_value();
    if (!ending.byItself) {
        child.signal(SIGINT);
        ending.status = child.waitExit(1s);
    }
    ending.out = child.out();
    ending.err = child.err();
    return ending;
}

class LockFolder : public LockFolderLine {
protected:
    void SetUp() override {
        LockFolderLine::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(fs::path(m_lockFile).parent_path(), "/run/lock");
    }
    void TearDown() override {
        if (!inLockNamespace())
            return;
        ::mount(nullptr, "/run/lock", nullptr, MS_REMOUNT, nullptr);
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator("/run/lock", ignored))
            fs::remove_all(entry.path(), ignored);
    }

    std::vector<std::string> cli(const std::vector<std::string>& args) const {
        std::vector<std::string> all{HT2207K_CLI_PATH, "-p", m_device};
        all.insert(all.end(), args.begin(), args.end());
        return all;
    }
    // ports, with the sensor's device as COM1.
    Ending ports() const {
        return runToEnd({HT2207K_CLI_PATH, "ports"}, {"HT2207K_COM1=" + m_device});
    }
    std::string portsLine(const Ending& ending) const {
        const std::string head = "COM1\t" + m_device + ": ";
        const std::size_t at = ending.out.find(head);
        return at == std::string::npos
                   ? std::string()
                   : ending.out.substr(at + head.size(),
                                       ending.out.find('\n', at) - at - head.size());
    }
};

// --- lock files that are no locks

struct HostileLock {
    const char* name;
    std::function<void(const std::string& file)> plant;
    std::string says; // in the CLI's message, and in ports' line
};

std::vector<HostileLock> hostileLocks() {
    const std::string digits(3 * 1024 * 1024, '7');
    const pid_t gone = deadPid();
    return {
        {"a FIFO", [](const std::string& f) { ASSERT_EQ(mkfifo(f.c_str(), 0644), 0); },
         "is not a lock: it is a named pipe (FIFO)"},
        {"a symlink to /dev/zero",
         [](const std::string& f) { ASSERT_EQ(symlink("/dev/zero", f.c_str()), 0); },
         "is not a lock: it is a symbolic link to /dev/zero;"},
        {"a directory", [](const std::string& f) { ASSERT_EQ(mkdir(f.c_str(), 0755), 0); },
         "is not a lock: it is a directory"},
        {"a dangling symlink",
         [](const std::string& f) { ASSERT_EQ(symlink("/nowhere/LCK..gone", f.c_str()), 0); },
         "is not a lock: it is a symbolic link to /nowhere/LCK..gone, which does not exist"},
        {"3 MB of digits", [digits](const std::string& f) { std::ofstream(f) << digits << "\n"; },
         "is not a lock: it is a file of more than 4096 bytes"},
        {"a pid past any pid",
         [](const std::string& f) { std::ofstream(f) << "99999999999999999999\nht2207k-cli\n"; },
         "is not a lock: it is a file whose first line is no process number"},
        {"another host's dead pid",
         [gone](const std::string& f) {
             std::ofstream(f) << gone << "\nht2207k-cli\nfar-away-host\n";
         },
         "locked by ht2207k-cli (pid " + std::to_string(gone) + ") on the host far-away-host"},
    };
}

TEST_F(LockFolder, ALockFileThatIsNoLockHoldsThePortAndIsNamedWithItsRemedy) {
    for (const HostileLock& lock : hostileLocks()) {
        SCOPED_TRACE(lock.name);
        lock.plant(m_lockFile);
        const Ending read = runToEnd(cli({"read"}));
        EXPECT_TRUE(read.byItself)
            << "read hung; " << (read.status ? "ended on SIGINT" : "not even on SIGINT");
        EXPECT_EQ(read.status, 3) << read.err;
        EXPECT_NE(read.err.find(m_lockFile), std::string::npos) << read.err;
        EXPECT_NE(read.err.find(lock.says), std::string::npos) << read.err;
        EXPECT_NE(read.err.find("sudo rm"), std::string::npos) << read.err;
        EXPECT_EQ(read.out, "");

        const Ending list = ports();
        EXPECT_TRUE(list.byItself) << "ports hung";
        EXPECT_EQ(list.status, 0) << list.err;
        EXPECT_NE(portsLine(list).find(lock.says), std::string::npos) << list.out;

        // What is not ours is left where it is.
        std::error_code ignored;
        EXPECT_TRUE(fs::symlink_status(m_lockFile, ignored).type() != fs::file_type::not_found);
        fs::remove_all(m_lockFile, ignored);
    }
}

TEST_F(LockFolder, AStaleLockNobodyMayRemoveIsNamedAsDead) {
    ASSERT_NE(getpwnam("nobody"), nullptr);
    const pid_t gone = deadPid();
    std::ofstream(m_lockFile) << gone << "\nht2207k-cli\n" << hostName() << "\n";
    ASSERT_EQ(chown(m_device.c_str(), getpwnam("nobody")->pw_uid, -1), 0);
    // /run/lock is sticky: root's file is root's to remove.
    const Ending read = runToEnd({"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup",
                                  "--clear-groups", HT2207K_CLI_PATH, "-p", m_device, "read"});
    EXPECT_EQ(read.status, 3) << read.err;
    EXPECT_NE(read.err.find("lock file " + m_lockFile + " was left by ht2207k-cli (pid " +
                            std::to_string(gone) + "), which is no longer running"),
              std::string::npos)
        << read.err;
    EXPECT_NE(read.err.find("sudo rm " + m_lockFile), std::string::npos) << read.err;
    // Root may, and does.
    const Ending asRoot = runToEnd(cli({"read"}));
    EXPECT_EQ(asRoot.status, 0) << asRoot.err;
}

TEST_F(LockFolder, ALockWhosePidNowRunsAnotherProgramIsStaleAndTakenOver) {
    // The pid is alive, and this host's, but it is sleep's now, not ht2207k-cli's.
    ChildProcess other("/bin/sleep", {"60"});
    ASSERT_TRUE(other.started());
    ASSERT_TRUE(waitUntil([&] {
        return fs::read_symlink("/proc/" + std::to_string(other.pid()) + "/exe").filename() ==
               "sleep";
    }));
    std::ofstream(m_lockFile) << other.pid() << "\nht2207k-cli\n" << hostName() << "\n";
    const Ending read = runToEnd(cli({"-f", "csv", "read"}));
    EXPECT_TRUE(read.byItself) << read.err;
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(std::count(read.out.begin(), read.out.end(), '\n'), 2)
        << "the header and a reading: " << read.out;
    EXPECT_EQ(read.err.find("locked by"), std::string::npos) << read.err;
    // Taken over and let go: the planted file is gone, its pid left alone.
    EXPECT_FALSE(fs::exists(m_lockFile));
    EXPECT_FALSE(other.waitExit(0ms).has_value()) << "the other program was not to be touched";
}

// --- a lock whose pid runs again

// What runs at the pid a planted lock names: ht2207k-cli (a watch on the fixture's line), the
// window (on the same line), or a program of another name (sleep under the name minicom).
enum class Holder { Cli, Window, Minicom };

struct ReusedPid {
    const char* name;
    Holder holder;
    std::string program; // the lock file's program line
    bool flocked;        // the test holds the lock file's flock
    bool asNobody;       // the CLI runs as nobody, who cannot see what the pid runs
    bool takenOver;      // else refused as in use by the pid
};

std::vector<ReusedPid> reusedPids() {
    return {
        {"ours, without its flock", Holder::Cli, "ht2207k-cli", false, false, true},
        {"the window's, without its flock", Holder::Window, "ht2207k", false, false, true},
        {"ours, a pid this user cannot see, without its flock", Holder::Cli, "ht2207k-cli", false,
         true, true},
        {"ours, under its flock", Holder::Cli, "ht2207k-cli", true, false, false},
        {"the window's, under its flock", Holder::Window, "ht2207k", true, false, false},
        // Another program's lock may have no flock: its pid's program is the holder.
        {"minicom's, without a flock", Holder::Minicom, "minicom", false, false, false},
    };
}

class ReusedPidLock : public LockFolder {
protected:
    void SetUp() override {
        LockFolder::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(m_second.start(HT2207K_SIM_PATH, ::testing::TempDir()), "");
        m_secondLock = ht2207k::serial::portLockPath(m_second.device);
    }

    // The holder, running and named as it is to run; nothing (and a failure) when it is not.
    std::unique_ptr<ChildProcess> startHolder(Holder holder) const {
        std::unique_ptr<ChildProcess> started;
        std::string exe;
        if (holder == Holder::Cli) {
            started = std::make_unique<ChildProcess>(
                HT2207K_CLI_PATH, std::vector<std::string>{"-p", m_device, "watch", "-i", "50"});
            if (!started->waitForOutput(" baud 9600\n", kStartWait))
                return failed("the watch did not start: " + started->err());
            exe = "ht2207k-cli";
        } else if (holder == Holder::Window) {
            started = std::make_unique<ChildProcess>(
                HT2207K_APP_PATH, std::vector<std::string>{},
                std::vector<std::string>{"HT2207K_COM1=" + m_device, "QT_QPA_PLATFORM=offscreen",
                                         "HOME=" + m_dir.string(),
                                         "XDG_RUNTIME_DIR=" + m_dir.string()});
            if (!waitUntil([&] { return holdsOpen(started->pid(), m_device); }))
                return failed("the window did not open its COM1: " + started->err());
            exe = "ht2207k";
        } else {
            const fs::path minicom = m_dir / "minicom";
            fs::copy_file("/bin/sleep", minicom, fs::copy_options::overwrite_existing);
            started =
                std::make_unique<ChildProcess>(minicom.string(), std::vector<std::string>{"60"});
            exe = "minicom";
        }
        const std::string link = "/proc/" + std::to_string(started->pid()) + "/exe";
        const auto runs = [&] {
            std::error_code ignored;
            return fs::read_symlink(link, ignored).filename() == exe;
        };
        if (!waitUntil(runs))
            return failed("pid " + std::to_string(started->pid()) + " does not run " + exe);
        return started;
    }
    static std::unique_ptr<ChildProcess> failed(const std::string& why) {
        ADD_FAILURE() << why;
        return nullptr;
    }

    // The second line's lock, naming `pid` and `program` on this host, owned by `owner`.
    void plant(int pid, const std::string& program, uid_t owner) const {
        std::ofstream(m_secondLock) << pid << "\n" << program << "\n" << hostName() << "\n";
        ASSERT_EQ(chown(m_secondLock.c_str(), owner, -1), 0);
    }

    // The pid and program lines of the second line's lock.
    std::pair<std::string, std::string> secondLockHolder() const {
        std::ifstream file(m_secondLock);
        std::string pid, program;
        std::getline(file, pid);
        std::getline(file, program);
        return {pid, program};
    }

    SimOnPty m_second;
    std::string m_secondLock;
};

TEST_F(ReusedPidLock, OursWithoutItsFlockIsTakenOverThoughItsPidRunsAProgramOfThatName) {
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    ASSERT_EQ(chown(m_second.device.c_str(), nobody->pw_uid, -1), 0);
    for (const ReusedPid& lock : reusedPids()) {
        SCOPED_TRACE(lock.name);
        const std::unique_ptr<ChildProcess> holder = startHolder(lock.holder);
        ASSERT_NE(holder, nullptr);
        const uid_t owner = lock.asNobody ? nobody->pw_uid : 0;
        const auto asUser = [&](std::vector<std::string> args) {
            if (lock.asNobody)
                args.insert(args.begin(), {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup",
                                           "--clear-groups"});
            return args;
        };
        // The CLI on the second line.
        const auto cli = [&](std::vector<std::string> args) {
            args.insert(args.begin(), {HT2207K_CLI_PATH, "-p", m_second.device});
            return asUser(args);
        };
        const std::string inUse =
            "in use by " + lock.program + " (pid " + std::to_string(holder->pid()) + ")";

        plant(holder->pid(), lock.program, owner);
        ASSERT_FALSE(HasFatalFailure());
        // The flock a live holder of ours keeps.
        const int held = lock.flocked ? ::open(m_secondLock.c_str(), O_RDONLY | O_CLOEXEC) : -1;
        if (lock.flocked) {
            ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0) << std::strerror(errno);
        }
        // ports judges the lock without taking it, as the window's tooltip does.
        const Ending list =
            runToEnd(asUser({HT2207K_CLI_PATH, "ports"}), {"HT2207K_COM1=" + m_second.device});
        std::istringstream lines(list.out);
        std::string com1;
        std::getline(lines, com1);
        EXPECT_EQ(com1, "COM1\t" + m_second.device + (lock.takenOver ? "" : ": " + inUse))
            << list.err;
        const Ending read = runToEnd(cli({"-f", "csv", "read"}));
        if (held >= 0)
            ::close(held);
        EXPECT_TRUE(read.byItself) << read.err;
        if (lock.takenOver) {
            EXPECT_EQ(read.status, 0) << read.err;
            EXPECT_EQ(std::count(read.out.begin(), read.out.end(), '\n'), 2)
                << "the header and a reading: " << read.out;
            EXPECT_EQ(read.err.find("in use"), std::string::npos) << read.err;
            EXPECT_FALSE(fs::exists(m_secondLock)) << "taken over and let go";

            // While it holds the port, the lock is the new holder's.
            plant(holder->pid(), lock.program, owner);
            const std::vector<std::string> args = cli({"watch", "-i", "50"});
            ChildProcess watch(args.front(), {args.begin() + 1, args.end()});
            EXPECT_TRUE(watch.waitForOutput(" baud 9600\n", kStartWait)) << watch.err();
            EXPECT_EQ(secondLockHolder(),
                      std::make_pair(std::to_string(watch.pid()), std::string("ht2207k-cli")));
            watch.signal(SIGINT);
            EXPECT_EQ(watch.waitExit(kEndWait), 0) << watch.err();

            // The window takes it over too, though Qt's own lock would take it for live.
            plant(holder->pid(), lock.program, owner);
            const std::vector<std::string> app = asUser({HT2207K_APP_PATH});
            ChildProcess window(app.front(), {app.begin() + 1, app.end()},
                                {"HT2207K_COM1=" + m_second.device, "QT_QPA_PLATFORM=offscreen",
                                 "HOME=" + m_dir.string(), "XDG_RUNTIME_DIR=" + m_dir.string()});
            EXPECT_TRUE(waitUntil([&] { return holdsOpen(window.pid(), m_second.device); }))
                << "the window did not open its COM1: " << window.err();
            EXPECT_EQ(secondLockHolder().first, std::to_string(window.pid()));
            window.signal(SIGTERM);
            EXPECT_TRUE(window.waitExit(kStartWait).has_value());
            // Ended by a signal, it left the line exclusive (TIOCEXCL), which a pseudo-terminal
            // keeps: cleared for the next case's other user.
            const int line = ::open(m_second.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            EXPECT_GE(line, 0) << std::strerror(errno);
            ht2207k::serial::clearExclusive(line);
            if (line >= 0)
                ::close(line);
        } else {
            EXPECT_EQ(read.status, 3) << read.err;
            EXPECT_NE(read.err.find("the port is " + inUse), std::string::npos) << read.err;
            EXPECT_EQ(read.out, "");
            EXPECT_TRUE(fs::exists(m_secondLock)) << "a live holder's lock was removed";
        }
        EXPECT_FALSE(holder->waitExit(0ms).has_value()) << "the holder was not to be touched";
        holder->signal(lock.holder == Holder::Cli ? SIGINT : SIGTERM);
        EXPECT_TRUE(holder->waitExit(kStartWait).has_value());
        std::error_code ignored;
        fs::remove(m_secondLock, ignored);
    }
}

TEST_F(LockFolder, AReadOnlyLockFolderRefusesThePortWithTheReason) {
    ASSERT_EQ(::mount(nullptr, "/run/lock", nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);
    const std::string reason =
        "the lock folder /run/lock cannot be written (Read-only file system)";
    const Ending read = runToEnd(cli({"read"}));
    EXPECT_EQ(read.status, 3) << read.err;
    EXPECT_NE(read.err.find(reason), std::string::npos) << read.err;
    EXPECT_EQ(read.out, "");
    const Ending list = ports();
    EXPECT_NE(portsLine(list).find(reason), std::string::npos) << list.out;
}

// --- six processes for a stale lock

TEST_F(LockFolder, SixProcessesRacingForAStaleLockNeverHoldItTogether) {
    constexpr int kRacers = 6;
    constexpr int kRounds = 300;
    const std::string device = "/dev/ttyHTRACE"; // named only: nobody opens it
    const std::string lockFile = ht2207k::serial::portLockPath(device);
    const std::string marker = (m_dir / "holder").string();
    // Started before the racers' pipes, which it is not to inherit.
    ChildProcess watch(HT2207K_CLI_PATH, {"-p", m_device, "watch", "-i", "50"});
    ASSERT_TRUE(watch.waitForOutput(" baud 9600\n", kStartWait)) << watch.err();
    int done[2];
    ASSERT_EQ(pipe(done), 0);
    std::vector<int> go;
    std::vector<pid_t> racers;
    for (int i = 0; i < kRacers; ++i) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[1]);
            for (const int other : go)
                ::close(other);
            char byte;
            // One try per byte; the holder marks its hold with a file only one can make.
            while (::read(fds[0], &byte, 1) == 1) {
                ht2207k::serial::PortLock lock;
                const ht2207k::serial::LockProblem problem = lock.take(device);
                char result = problem.code == ht2207k::serial::LockProblem::InUse ? 'B' : 'E';
                if (lock.held()) {
                    const int mark = ::open(marker.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
                    result = mark < 0 ? 'X' : 'H';
                    if (mark >= 0) {
                        std::this_thread::sleep_for(200us); // others try meanwhile
                        ::close(mark);
                        ::unlink(marker.c_str());
                    }
                    lock.release();
                }
                [[maybe_unused]] const ssize_t n = ::write(done[1], &result, 1);
            }
            _exit(0);
        }
        ::close(fds[0]);
        go.push_back(fds[1]);
        racers.push_back(pid);
    }
    ::close(done[1]);

    // Whose pid the stale lock names: one that is gone, or a live ht2207k-cli's, not the one
    // that holds the lock's flock.
    pid_t gone = deadPid();
    const std::vector<std::pair<const char*, std::function<pid_t()>>> holders{
        {"a pid that is gone",
         [&] {
             if (::kill(gone, 0) == 0)
                 gone = deadPid();
             return gone;
         }},
        {"a live ht2207k-cli's pid", [&] { return pid_t(watch.pid()); }},
    };
    struct Count {
        int together = 0, errors = 0, untaken = 0;
    };
    std::vector<Count> counts(holders.size());
    for (std::size_t h = 0; h < holders.size(); ++h) {
        for (int round = 0; round < kRounds; ++round) {
            std::ofstream(lockFile) << holders[h].second() << "\nht2207k-cli\n"
                                    << hostName() << "\n";
            for (const int fd : go)
                ASSERT_EQ(::write(fd, "g", 1), 1);
            int held = 0;
            for (int answers = 0; answers < kRacers; ++answers) {
                pollfd ready{done[0], POLLIN, 0};
                ASSERT_EQ(poll(&ready, 1, 10000), 1)
                    << "a racer did not answer in round " << round << ", " << holders[h].first;
                char result;
                ASSERT_EQ(::read(done[0], &result, 1), 1);
                counts[h].together += result == 'X';
                counts[h].errors += result == 'E';
                held += result == 'H';
            }
            counts[h].untaken += held == 0;
        }
    }
    for (const int fd : go)
        ::close(fd);
    for (const pid_t pid : racers)
        waitpid(pid, nullptr, 0);
    ::close(done[0]);
    for (std::size_t h = 0; h < holders.size(); ++h) {
        SCOPED_TRACE(holders[h].first);
        EXPECT_EQ(counts[h].together, 0) << "rounds in which two held the lock at once";
        EXPECT_EQ(counts[h].errors, 0) << "tries that failed for another reason than a holder";
        EXPECT_EQ(counts[h].untaken, 0) << "rounds in which nobody took the stale lock over";
    }
    EXPECT_FALSE(fs::exists(lockFile));
}

// --- other users after a run as root

TEST_F(LockFolder, AnotherUserOpensThePortAfterACliRunAsRoot) {
    // The test's own pseudo-terminal, given to nobody.
    ASSERT_NE(getpwnam("nobody"), nullptr);
    ASSERT_EQ(chown(m_device.c_str(), getpwnam("nobody")->pw_uid, -1), 0);
    const std::vector<std::string> asNobody{"/usr/bin/setpriv",
                                            "--reuid=nobody",
                                            "--regid=nogroup",
                                            "--clear-groups",
                                            HT2207K_CLI_PATH,
                                            "-p",
                                            m_device};
    const std::vector<std::vector<std::string>> runs{
        {"read"}, {"find"}, {"set", "baud", "19200"}, {"-b", "19200", "read"}};
    for (const auto& args : runs) {
        SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args[1] : ""));
        const Ending root = runToEnd(cli({"-b", args == runs[3] ? "19200" : "9600", "read"}));
        ASSERT_EQ(root.status, 0) << root.err;
        std::vector<std::string> all = asNobody;
        all.insert(all.end(), args.begin(), args.end());
        const Ending nobody = runToEnd(all);
        EXPECT_EQ(nobody.status, 0) << nobody.err;
    }
    const Ending back = runToEnd(cli({"-b", "19200", "set", "baud", "9600"}));
    EXPECT_EQ(back.status, 0) << back.err;
}

TEST_F(LockFolder, TheWindowOpensThePortAsAnotherUserAfterACliRunAsRoot) {
    ASSERT_NE(getpwnam("nobody"), nullptr);
    ASSERT_EQ(chown(m_device.c_str(), getpwnam("nobody")->pw_uid, -1), 0);
    ASSERT_EQ(runToEnd(cli({"read"})).status, 0);
    ChildProcess window("/usr/bin/setpriv",
                        {"--reuid=nobody", "--regid=nogroup", "--clear-groups", HT2207K_APP_PATH},
                        {"HT2207K_COM1=" + m_device, "QT_QPA_PLATFORM=offscreen",
                         "HOME=" + m_dir.string(), "XDG_RUNTIME_DIR=" + m_dir.string()});
    EXPECT_TRUE(waitUntil([&] { return holdsOpen(window.pid(), m_device); }))
        << "the window did not open its COM1 as nobody: " << window.err();
    window.signal(SIGTERM);
    EXPECT_TRUE(window.waitExit(kStartWait));
}

} // namespace

// A pseudo-terminal whose number a live program's lock still names (its own went away before
// it noticed) is passed over when a line is made: there the line would read as that program's.
TEST(FreePty, ANumberThatALiveLockNamesIsPassedOver) {
    ChildProcess holder("/bin/sleep", {"60"});
    const std::string exe = "/proc/" + std::to_string(holder.pid()) + "/exe";
    ASSERT_TRUE(waitUntil(
        [&] {
            std::error_code error;
            return std::filesystem::read_symlink(exe, error).filename() == "sleep";
        },
        std::chrono::seconds(5)));
    const int first = ht2207k::serial::openFreePty(O_RDWR | O_NOCTTY);
    ASSERT_GE(first, 0) << std::strerror(errno);
    const std::string slave = ::ptsname(first);
    const std::string lock = ht2207k::serial::portLockPath(slave);
    std::ofstream(lock) << holder.pid() << "\nsleep\n" << hostName() << "\n";
    ASSERT_EQ(ht2207k::serial::lockProblem(slave).code, ht2207k::serial::LockProblem::InUse);
    ::close(first); // its number is free again, and the kernel hands out the lowest free one

    const int second = ht2207k::serial::openFreePty(O_RDWR | O_NOCTTY);
    ASSERT_GE(second, 0) << std::strerror(errno);
    const std::string made = ::ptsname(second);
    EXPECT_NE(made, slave);
    EXPECT_TRUE(ht2207k::serial::lockProblem(made).ok()) << made;
    ::close(second);
    std::filesystem::remove(lock);
    holder.signal(SIGTERM);
    holder.waitExit(std::chrono::seconds(5));
}
