#include "sim/bus_tap.h"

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

void tapBytes(BusTap& tap, std::span<const std::uint8_t> bytes, Clock::time_point first,
              std::chrono::microseconds spacing) {
    Clock::time_point at = first;
    for (std::uint8_t byte : bytes) {
        if (tap.scheduled.size() + tap.ready.size() >= kTapBuffer) {
            ++tap.dropped;
        } else {
            // After every byte due no later, so bytes of one time keep the order they came in.
            const auto place = std::upper_bound(
                tap.scheduled.begin(), tap.scheduled.end(), at,
                [](Clock::time_point t, const BusTap::TimedByte& b) { return t < b.at; });
            tap.scheduled.insert(place, {at, byte});
        }
        at += spacing;
    }
}

void tapRequestBytes(BusTap& tap, std::span<const std::uint8_t> bytes, Clock::time_point now,
                     std::chrono::microseconds character) {
    if (bytes.empty())
        return;
    const Clock::time_point first = std::max(now, tap.requestWireFree) + character;
    tapBytes(tap, bytes, first, character);
    tap.requestWireFree = first + character * static_cast<long>(bytes.size() - 1);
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
    std::optional<Clock::time_point> next;
    if (!tap.scheduled.empty())
        next = tap.scheduled.front().at;
    // A batch still gathering leaves at its time; one that is due waits for the reader.
    if (tap.batch.count() > 0 && !tap.ready.empty() && deliverable(tap, now) == 0) {
        const Clock::time_point leaves = batchAfter(tap, tap.ready.front().at);
        next = next ? std::min(*next, leaves) : leaves;
    }
    return next;
}

} // namespace ht2207k::sim
