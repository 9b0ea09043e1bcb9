#pragma once

#include <QElapsedTimer>
#include <QTimer>

// Measures how long the event loop goes without turning: a short timer records the longest
// gap between its ticks, also while a modal message box runs its own loop.
class LoopWatch {
public:
    explicit LoopWatch(int periodMs = 10) {
        m_timer.setInterval(periodMs);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this] { m_longest = std::max(m_longest, m_since.restart()); });
        m_since.start();
        m_timer.start();
    }
    // Longest gap so far in milliseconds.
    qint64 longestGap() const { return m_longest; }
    void restart() {
        m_longest = 0;
        m_since.restart();
    }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

// Resident memory of this process in KiB (Linux).
long residentKiB();
