#include "toolrun.h"

#include "measures.h"
#include "serial/qtseriallink.h"
#include "ui/consoledispatcher.h"
#include "ui/consolewiring.h"
#include "ui/frmmain.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <optional>
#include <vector>

using namespace ht2207k::serial;
using namespace ht2207k::core;

namespace {

constexpr int kRequestBytes = 8;
constexpr int kReplyBytes = 15;   // five registers
constexpr int kPollInterval = 50; // ms

// Stamps each request as the console hands it to the link, and each notification as the link
// raises it (connected first, so before the console's handler runs).
class TimedLink : public QtSerialLink {
public:
    TimedLink() {
        connect(this, &QtSerialLink::notified, [this] { notifiedAt = BenchClock::now(); });
    }
    void output(const std::vector<std::uint8_t>& bytes) override {
        ++started;
        sentAt = BenchClock::now();
        QtSerialLink::output(bytes);
    }
    std::optional<BenchClock::time_point> sentAt;
    BenchClock::time_point notifiedAt{};
    long started = 0;
};

// Stamps the end of the reply handler: the light turns green once the fields are decoded.
class TimedWindow : public frmMain {
public:
    explicit TimedWindow(TimedLink& link) : m_link(link) {}
    void showIndicator(IndicatorState state) override {
        frmMain::showIndicator(state);
        if (state != IndicatorState::Connected || !m_link.sentAt)
            return;
        const auto now = BenchClock::now();
        latencies.push_back(micros(now - *m_link.sentAt));
        handling.push_back(micros(now - m_link.notifiedAt));
        m_link.sentAt.reset();
    }
    std::vector<double> latencies;
    std::vector<double> handling; // notification to fields updated

private:
    TimedLink& m_link;
};

void runEventLoopFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// The longest time the event loop spent between waking and going back to wait: how long a
// user's click could have waited. Read from the dispatcher, so it costs no timer wake-ups.
class LoopGap {
public:
    LoopGap() {
        auto* dispatcher = QAbstractEventDispatcher::instance();
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [this] {
            if (!m_busy.isValid())
                m_busy.start();
        });
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] {
            if (m_busy.isValid())
                longestUs = std::max(longestUs, m_busy.nsecsElapsed() / 1000);
            m_busy.invalidate();
        });
    }
    qint64 longestUs = 0;

private:
    QElapsedTimer m_busy;
};

double cpuPercent(BenchClock::duration cpu, int milliseconds) {
    return micros(cpu) / (milliseconds * 1000.0) * 100.0;
}

} // namespace

int runTool(int baud, int pollSeconds, int idleSeconds) {
    TimedLink link;
    TimedWindow window(link);
    ConsoleDispatcher console(window, link);
    connectConsole(window, link, console);
    window.show();
    console.runStartup();
    runEventLoopFor(500);
    report("tool.rss.startup.kib", residentKiB());

    auto* bauds = window.findChild<QComboBox*>("Combo2");
    const int baudIndex = bauds->findText(QString::number(baud));
    if (baudIndex < 0)
        return 2;
    bauds->setCurrentIndex(baudIndex);
    emit bauds->activated(baudIndex);
    if (!link.portOpen())
        return 3;

    const auto idleCpu = cpuTimeSelf();
    runEventLoopFor(idleSeconds * 1000);
    report("tool.cpu.idle.percent", cpuPercent(cpuTimeSelf() - idleCpu, idleSeconds * 1000));
    // The same without the text cursor blinking in the focused field, to show what that costs.
    const int flashTime = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    const auto stillCpu = cpuTimeSelf();
    runEventLoopFor(idleSeconds * 1000);
    report("tool.cpu.idle.noblink.percent",
           cpuPercent(cpuTimeSelf() - stillCpu, idleSeconds * 1000));
    QApplication::setCursorFlashTime(flashTime);

    long ticks = 0;
    QObject::connect(&window, &frmMain::timerExpired, [&ticks] { ++ticks; });
    window.findChild<QLineEdit*>("txtTimerSet")->setText(QString::number(kPollInterval));
    LoopGap gap;
    const auto pollCpu = cpuTimeSelf();
    window.findChild<QPushButton*>("cmdOneM")->click();
    runEventLoopFor(pollSeconds * 1000);
    window.findChild<QPushButton*>("cmdStopOnce")->click();
    const auto cpu = cpuTimeSelf() - pollCpu;
    runEventLoopFor(200); // the last reply

    const Spread latency = spreadOf(window.latencies);
    report("tool.latency.us", latency);
    report("tool.handling.us", spreadOf(window.handling));
    report("tool.wire.us", wireMicros(kRequestBytes, kReplyBytes, baud));
    report("tool.ticks", ticks);
    report("tool.started", link.started);
    report("tool.answered", static_cast<double>(latency.count));
    report("tool.cpu.poll.percent", cpuPercent(cpu, pollSeconds * 1000));
    report("tool.cpu.per1000.ms", micros(cpu) / 1000.0 / std::max(1L, link.started) * 1000.0);
    report("tool.rss.poll.kib", residentKiB());
    report("tool.loopgap.ms", gap.longestUs / 1000.0);
    return 0;
}
