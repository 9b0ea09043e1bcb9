#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace ht2207k::serial {

// Hands lines to a writing function on a thread of its own, so that the thread that logs (the
// window's) never waits for the disk. Lines wait in a queue of `capacity` lines and go out in
// order.
//
// The queue holds minutes of the window's fastest polling, so under any normal load no line
// is lost. Should the disk stall that long, a line that finds the queue full waits at most
// kRoomWait for room and is then left out: the window stays responsive and memory bounded,
// and once the disk is back the log says on stderr how many lines it left out.
class TrafficLogWriter {
public:
    static constexpr std::size_t kCapacity = 4096; // lines
    static constexpr std::chrono::milliseconds kRoomWait{50};

    using Write = std::function<void(const QByteArray& line)>;

    // `write` takes one line, without its line end, on the writer's thread; `name` names the
    // log in messages.
    TrafficLogWriter(QString name, Write write, std::size_t capacity = kCapacity);
    // Writes every line still queued, then stops.
    ~TrafficLogWriter();
    TrafficLogWriter(const TrafficLogWriter&) = delete;
    TrafficLogWriter& operator=(const TrafficLogWriter&) = delete;

    // Queues one line, without its line end.
    void append(const QByteArray& line);
    // Waits, at most `limit`, until every line queued so far has been handed to `write`;
    // false at the bound.
    bool waitWritten(std::chrono::milliseconds limit);

private:
    void run();
    void report(std::uint64_t leftOut);

    const QString m_name;
    const Write m_write;
    const std::size_t m_capacity;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_queue;
    std::uint64_t m_queued = 0;  // lines queued so far
    std::uint64_t m_handled = 0; // of those, written or failed
    std::uint64_t m_leftOut = 0; // lines that found the queue full, not yet reported
    bool m_stopping = false;
    std::thread m_thread; // last: starts once everything above is set up
};

} // namespace ht2207k::serial
