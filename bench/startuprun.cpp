#include "startuprun.h"

#include "consoledispatcher.h"
#include "consolewiring.h"
#include "frmmain.h"
#include "measures.h"
#include "qtseriallink.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Reports the first paint of the watched window on stdout, then quits.
class FirstPaint : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            std::printf("shown %ld\n", residentKiB());
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, &QApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};

struct Start {
    double ms = 0;
    long rssKiB = 0;
};

// One start of this program in the given child mode.
std::optional<Start> startOnce(const char* self, const char* mode) {
    int out[2];
    if (pipe(out) != 0)
        return std::nullopt;
    const auto t0 = BenchClock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(self, self, "startup-child", mode, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    char buffer[64] = {};
    const ssize_t n = read(out[0], buffer, sizeof buffer - 1);
    const auto shown = BenchClock::now();
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    long rss = 0;
    if (n <= 0 || std::sscanf(buffer, "shown %ld", &rss) != 1)
        return std::nullopt;
    return Start{micros(shown - t0) / 1000.0, rss};
}

} // namespace

int runStartup(const char* self, int runs) {
    for (const char* mode : {"bare", "label", "tool"}) {
        std::vector<double> times, rss;
        for (int i = 0; i < runs; ++i) {
            const auto start = startOnce(self, mode);
            if (!start)
                return 1;
            times.push_back(start->ms);
            rss.push_back(static_cast<double>(start->rssKiB));
        }
        report(std::string("startup.") + mode + ".ms", spreadOf(times).median);
        report(std::string("startup.") + mode + ".rss.kib", spreadOf(rss).median);
    }
    return 0;
}

int startupChild(int argc, char** argv, const char* mode) {
    QApplication app(argc, argv);
    FirstPaint watch;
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
