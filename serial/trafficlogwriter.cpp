/*
 * Moves lines from the logging thread to a writing thread through a bounded queue. One mutex
 * guards the queue, the counters and the stop flag, and one condition variable serves the writer,
 * callers waiting for room and callers of waitWritten, so changes are announced with notify_all.
 * The writer takes the whole queue at a time and calls the write function without the lock.
 */
#include "serial/trafficlogwriter.h"

#include <cstdio>
#include <utility>

namespace ht2207k::serial {

// A capacity of 0 becomes 1, as append could otherwise never find room.
TrafficLogWriter::TrafficLogWriter(QString name, Write write, std::size_t capacity)
    : m_name(std::move(name)), m_write(std::move(write)), m_capacity(capacity > 0 ? capacity : 1),
      m_thread([this] { run(); }) {}

TrafficLogWriter::~TrafficLogWriter() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void TrafficLogWriter::append(const QByteArray& line) {
    {
        std::unique_lock lock(m_mutex);
        if (!m_changed.wait_for(lock, kRoomWait, [this] { return m_queue.size() < m_capacity; })) {
            ++m_leftOut;
            return;
        }
        m_queue.push_back(line);
        ++m_queued;
    }
    m_changed.notify_all();
}

bool TrafficLogWriter::waitWritten(std::chrono::milliseconds limit) {
    std::unique_lock lock(m_mutex);
    // Fixed at the call, so lines queued during the wait do not prolong it.
    const std::uint64_t target = m_queued;
    return m_changed.wait_for(lock, limit, [&] { return m_handled >= target; });
}

void TrafficLogWriter::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || !m_queue.empty() || m_leftOut > 0; });
        // Stopping alone does not end the loop: queued lines and an unreported count are dealt
        // with first.
        if (m_queue.empty() && m_leftOut == 0)
            return; // stopping, and nothing left
        // While this batch is being written the queue can fill again, so up to twice the capacity
        // may be in memory.
        std::deque<QByteArray> batch;
        batch.swap(m_queue);
        const std::uint64_t leftOut = std::exchange(m_leftOut, 0);
        lock.unlock();
        m_changed.notify_all(); // room again

        for (const QByteArray& line : batch)
            m_write(line);
        report(leftOut);

        lock.lock();
        // Counted only after the whole batch, so waitWritten wakes at the end of a batch, not at
        // its own line.
        m_handled += batch.size();
        m_changed.notify_all();
    }
}

void TrafficLogWriter::report(std::uint64_t leftOut) {
    if (leftOut > 0)
        std::fprintf(stderr,
                     "ht2207k: the traffic log %s fell behind the disk and left out %llu "
                     "line(s)\n",
                     qPrintable(m_name), static_cast<unsigned long long>(leftOut));
}

} // namespace ht2207k::serial
