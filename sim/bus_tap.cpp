#include "sim/bus_tap.h"

#include "sim/line_timing.h"

#include <algorithm>

namespace ht2207k::sim {

namespace {

using Clock = BusTap::Clock;

// The last batch time at or before `t`.
Clock::time_point batchBefore(const BusTap& tap, Clock::time_point t) {
    return tap.epoch + (t - tap.epoch) / tap.batch * tap.batch;
}

// The first batch time at or after `t`.
Clock::time_point batchAfter(const BusTap& tap, Clock::time_point t) {
    const Clock::time_point before = batchBefore(tap, t);
    return before == t ? t : before + tap.batch;
}

} // namespace

BusTap makeBusTap(std::chrono::milliseconds batch, Clock::time_point epoch) {
    BusTap tap;
    tap.batch = batch;
    tap.epoch = epoch;
    return tap;
}

void tapBytes(BusTap& tap, std::span<const std::uint8_t> bytes, Clock::time_point start, int baud) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (tap.scheduled.size() + tap.ready.size() >= kTapBuffer) {
            tap.dropped += bytes.size() - i;
            return;
        }
        const Clock::time_point at = baud > 0 ? start + wireTime(i + 1, baud) : start;
        // After every byte due no later, so bytes of one time keep the order they came in.
        const auto place = std::upper_bound(
            tap.scheduled.begin(), tap.scheduled.end(), at,
            [](Clock::time_point t, const BusTap::TimedByte& b) { return t < b.at; });
        tap.scheduled.insert(place, {at, bytes[i]});
    }
}

void tapRequestBytes(BusTap& tap, std::span<const std::uint8_t> bytes, Clock::time_point now,
                     int baud) {
    const Clock::time_point start = std::max(now, tap.requestWireFree);
    tapBytes(tap, bytes, start, baud);
    if (baud > 0)
        tap.requestWireFree = start + wireTime(bytes.size(), baud);
}

void advanceTap(BusTap& tap, Clock::time_point now) {
    while (!tap.scheduled.empty() && tap.scheduled.front().at <= now) {
        tap.ready.push_back(tap.scheduled.front());
        tap.scheduled.pop_front();
    }
}

std::size_t deliverable(const BusTap& tap, Clock::time_point now) {
    if (tap.batch.count() == 0)
        return tap.ready.size();
    const Clock::time_point last = batchBefore(tap, now);
    const auto end =
        std::partition_point(tap.ready.begin(), tap.ready.end(),
                             [last](const BusTap::TimedByte& b) { return b.at <= last; });
    return static_cast<std::size_t>(end - tap.ready.begin());
}

void delivered(BusTap& tap, std::size_t count) {
    tap.ready.erase(tap.ready.begin(),
                    tap.ready.begin() + static_cast<long>(std::min(count, tap.ready.size())));
}

std::optional<Clock::time_point> tapDeadline(const BusTap& tap, Clock::time_point now) {
    // Bytes that are due wait for the reader to make room; until then nothing else can go.
    if (deliverable(tap, now) > 0)
        return std::nullopt;
    // The earliest byte not yet handed on: due when the bus has carried it, or, batched, at
    // the batch time after that.
    const std::deque<BusTap::TimedByte>& first = tap.ready.empty() ? tap.scheduled : tap.ready;
    if (first.empty())
        return std::nullopt;
    return tap.batch.count() > 0 ? batchAfter(tap, first.front().at) : first.front().at;
}

} // namespace ht2207k::sim
