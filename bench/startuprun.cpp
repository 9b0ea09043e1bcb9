/*
 * Measures the time from starting a process to its first painted window, and its memory at that
 * point. The parent side runs a program through startOnce, which waits on a pipe for a "shown"
 * line; the child side, startupChild, builds a window and lets FirstPaint print that line and
 * exit. A timed start that yields no such line ends runStartup with 1, while a failed counting run
 * just leaves out the instruction figure.
 */
#include "startuprun.h"

#include "measures.h"
#include "serial/qtseriallink.h"
#include "ui/consoledispatcher.h"
#include "ui/consolewiring.h"
#include "ui/frmmain.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace ht2207k::serial;
using namespace ht2207k::core;

namespace {

// Reports the first paint of the watched window on stdout, then quits.
class FirstPaint : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Further paints can arrive before the timer below fires; the flag keeps them from queuing
        // a second report.
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            // Once this paint and its flush are done; an instruction count ends there.
            QTimer::singleShot(0, qApp, [] {
                std::printf("shown %ld\n", residentKiB());
                // _Exit does not flush stdio, and output to a pipe is buffered, so without this
                // the line would be lost.
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        // Passes the event on, so the window still paints itself.
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};

struct Start {
    double ms = 0;
    long rssKiB = 0;
};

// One start of the program, its standard output read up to the "shown" line. With `countOut`,
// under callgrind writing its counts there.
std::optional<Start> startOnce(const StartProgram& program, const std::string& countOut = {}) {
    std::vector<std::string> args;
    if (!countOut.empty())
        args = {"valgrind", "--tool=callgrind", "--callgrind-out-file=" + countOut};
    args.insert(args.end(), program.argv.begin(), program.argv.end());
    // These pointers refer to the strings in `args`, which must not change from here until the
    // exec.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0)
        return std::nullopt;
    // Taken before the fork, so process creation, exec and library loading count as startup time.
    const auto t0 = BenchClock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        if (!program.preload.empty()) {
            setenv("LD_PRELOAD", program.preload.c_str(), 1);
            setenv("BENCH_DRIVE", "startup", 1);
        }
        execvp(argv[0], argv.data());
        // Reached only if the exec failed. _exit leaves alone the stdio buffers copied from the
        // parent, which would otherwise be printed twice.
        _exit(127);
    }
    // While the parent held a write end, read() would never see end of file from a child that died
    // without printing.
    close(out[1]);
    char buffer[64] = {};
    // One byte fewer than the buffer keeps a terminating zero for sscanf. The "shown" line has to
    // be the first thing the program prints.
    const ssize_t n = read(out[0], buffer, sizeof buffer - 1);
    const auto shown = BenchClock::now();
    close(out[0]);
    int status = 0;
    // Besides reaping the child, this makes sure callgrind has written its counts before
    // instructionsIn opens the file.
    waitpid(pid, &status, 0);
    long rss = 0;
    if (n <= 0 || std::sscanf(buffer, "shown %ld", &rss) != 1)
        return std::nullopt;
    return Start{micros(shown - t0) / 1000.0, rss};
}

// The instructions executed, from callgrind's "summary:" line.
std::optional<double> instructionsIn(const std::string& path) {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("summary:", 0) == 0)
            return std::atof(line.c_str() + 8);
    return std::nullopt;
}

} // namespace

int runStartup(const char* self, int runs, bool countInstructions,
               const std::vector<StartProgram>& programs) {
    std::vector<StartProgram> all;
    for (const char* mode : {"bare", "label", "tool"})
        all.push_back({mode, {self, "startup-child", mode}, {}});
    all.insert(all.end(), programs.begin(), programs.end());
    char countOut[] = "/tmp/ht2207k-bench-callgrind-XXXXXX";
    // The descriptor doubles as the switch for counting: it is -1 when no counts are wanted and
    // also when mkstemp fails.
    const int countFd = countInstructions ? mkstemp(countOut) : -1;
    for (const StartProgram& program : all) {
        std::vector<double> times, rss, instructions;
        for (int i = 0; i < runs; ++i) {
            const auto start = startOnce(program);
            if (!start)
                return 1;
            times.push_back(start->ms);
            rss.push_back(static_cast<double>(start->rssKiB));
        }
        // Runs once when counting is on and not at all otherwise. It is kept apart from the timed
        // runs, since callgrind slows the program many times over.
        for (int i = 0; countFd >= 0 && i < 1; ++i)
            if (startOnce(program, countOut))
                if (const auto count = instructionsIn(countOut))
                    instructions.push_back(*count);
        const std::string key = "startup." + program.name;
        report(key + ".ms", spreadOf(times).median);
        report(key + ".rss.kib", spreadOf(rss).median);
        if (!instructions.empty())
            report(key + ".instructions", spreadOf(instructions).median);
    }
    if (countFd >= 0) {
        close(countFd);
        unlink(countOut);
    }
    return 0;
}

int startupChild(int argc, char** argv, const char* mode) {
    QApplication app(argc, argv);
    FirstPaint watch;
    // Declared in this order so that the console is destroyed before the link and the window it
    // was built on.
    std::unique_ptr<QWidget> window;
    std::unique_ptr<QtSerialLink> link;
    std::unique_ptr<ConsoleDispatcher> console;
    if (std::string(mode) == "tool") {
        // As app/main.cpp builds it.
        link = std::make_unique<QtSerialLink>();
        auto* tool = new frmMain;
        window.reset(tool);
        console = std::make_unique<ConsoleDispatcher>(*tool, *link);
        connectConsole(*tool, *link, *console);
        // Installed before show(), or the first paint could go by unseen.
        tool->installEventFilter(&watch);
        tool->show();
        console->runStartup();
    } else {
        window = std::make_unique<QWidget>();
        window->resize(607, 454);         // the tool's client area
        if (std::string(mode) == "label") // what the first Chinese text costs: the CJK font
            new QLabel(QStringLiteral("HT2207K 温湿度传感器工具软件V14.11.13"), window.get());
        window->installEventFilter(&watch);
        window->show();
    }
    return app.exec();
}
