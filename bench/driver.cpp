// libht2207k-bench-driver.so: loaded into any build of ht2207k with LD_PRELOAD, so a build
// from another commit is measured by the same code as this one. It drives the window as a
// technician would and prints "key value" lines on standard output:
//   BENCH_DRIVE=startup  the resident memory once the window's first paint is done, then exits
//                        at once (so an instruction count of the process ends there);
//   BENCH_DRIVE=poll     after the first paint and a settling pause, "循环" at 50 ms for
//                        BENCH_POLL_SECONDS, then the CPU time per request started.

#include "measures.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kSettleMs = 500;
constexpr int kPollInterval = 50; // ms

template <typename T> T* control(const char* name) {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (T* found = top->findChild<T*>(QString::fromLatin1(name)))
            return found;
    return nullptr;
}

[[noreturn]] void finish(int status) {
    std::fflush(stdout);
    std::_Exit(status);
}

void pollFor(int seconds) {
    auto* interval = control<QLineEdit>("txtTimerSet");
    auto* start = control<QPushButton>("cmdOneM");
    auto* stop = control<QPushButton>("cmdStopOnce");
    if (!interval || !start || !stop)
        finish(3);
    interval->setText(QString::number(kPollInterval));
    const auto cpu0 = cpuTimeSelf();
    const auto system0 = systemTimeSelf();
    start->click();
    QTimer::singleShot(seconds * 1000, qApp, [cpu0, system0, stop] {
        const auto cpu = cpuTimeSelf() - cpu0;
        const auto system = systemTimeSelf() - system0;
        stop->click();
        const long started = control<QLabel>("lblCounter")->text().toLong();
        const long answered = control<QLabel>("lblErrCounter")->text().toLong();
        const double requests = static_cast<double>(std::max(1L, started));
        report("drive.started", static_cast<double>(started));
        report("drive.answered", static_cast<double>(answered));
        report("drive.cpu.per.request.us", micros(cpu) / requests);
        report("drive.system.per.request.us", micros(system) / requests);
        report("drive.rss.kib", static_cast<double>(residentKiB()));
        finish(0);
    });
}

class FirstPaint : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (m_seen || event->type() != QEvent::Paint || !watched->isWidgetType() ||
            !static_cast<QWidget*>(watched)->isWindow())
            return false;
        m_seen = true;
        // Out of the way of every later event, so the driver adds nothing to the figures.
        QCoreApplication::instance()->removeEventFilter(this);
        const char* drive = std::getenv("BENCH_DRIVE");
        if (drive && std::strcmp(drive, "poll") == 0) {
            const char* seconds = std::getenv("BENCH_POLL_SECONDS");
            const int s = seconds ? std::atoi(seconds) : 60;
            QTimer::singleShot(kSettleMs, qApp, [s] { pollFor(s); });
            return false;
        }
        // Once this paint and its flush are done.
        QTimer::singleShot(0, qApp, [] {
            std::printf("shown %ld\n", residentKiB());
            finish(0);
        });
        return false;
    }

private:
    bool m_seen = false;
};

void installWatch() {
    static FirstPaint watch;
    QCoreApplication::instance()->installEventFilter(&watch);
}

// Runs when the program creates its application object.
struct Register {
    Register() {
        if (std::getenv("BENCH_DRIVE"))
            qAddPreRoutine(installWatch);
    }
} registerWatch;

} // namespace
