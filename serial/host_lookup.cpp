/*
 * Resolves a host with a time limit by leaving the blocking lookup to a detached thread and
 * waiting on a condition variable for its answer.
 */
#include "serial/host_lookup.h"

#include <QHostInfo>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace ht2207k::serial {

QList<QHostAddress> hostAddressesBy(const QString& host,
                                    std::chrono::steady_clock::time_point deadline) {
    // A literal address is returned at once, with no thread or resolver.
    if (QHostAddress literal; literal.setAddress(host))
        return {literal};
    // Shared with the thread, which may outlive this call and leaves its answer to no one.
    struct Lookup {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<QList<QHostAddress>> found;
    };
    const auto lookup = std::make_shared<Lookup>();
    std::thread([lookup, host] {
        QList<QHostAddress> found = QHostInfo::fromName(host).addresses();
        // Locked only after the slow lookup, so the waiting caller can retake the mutex at its
        // deadline.
        const std::lock_guard lock(lookup->mutex);
        lookup->found = std::move(found);
        lookup->done.notify_all();
    }).detach();
    std::unique_lock lock(lookup->mutex);
    // The predicate also covers an answer that came before the wait began, and spurious wake-ups.
    lookup->done.wait_until(lock, deadline, [&] { return lookup->found.has_value(); });
    return lookup->found.value_or(QList<QHostAddress>{});
}

} // namespace ht2207k::serial
