#pragma once

#include <QElapsedTimer>
#include <QTimer>

// Measures how long the event loop goes without turning: a short timer records the longest
// gap between its ticks, also while a modal message box runs its own loop. On a shared
// machine the thread also waits for a CPU; that wait (the scheduler's run delay) is not the
// tool's doing and is left out of ownGap.
class LoopWatch {
public:
    explicit LoopWatch(int periodMs = 10);
    // Longest gap so far in milliseconds, and the same without the wait for a CPU.
    qint64 longestGap() const { return m_longest; }
    qint64 longestOwnGap() const { return m_longestOwn; }
    // When the longest own gap ended, in milliseconds since the watch began.
    qint64 longestOwnGapEnd() const { return m_longestOwnEnd; }
    void restart();

private:
    void tick();

    QTimer m_timer;
    QElapsedTimer m_since;
    QElapsedTimer m_began;
    qint64 m_runDelayNs = 0;
    qint64 m_longest = 0;
    qint64 m_longestOwn = 0;
    qint64 m_longestOwnEnd = 0;
};

// Time this thread has spent runnable but waiting for a CPU, in ns (Linux schedstat); 0 where
// the kernel does not say.
qint64 runDelayNs();

// Resident memory of this process in KiB (Linux).
long residentKiB();
