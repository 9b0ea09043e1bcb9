#include "sim/sensor_bus.h"

#include "sim/bus_collision.h"

namespace ht2207k::sim {

BusReply serveBus(std::span<BusSensor> sensors, int lineBaud,
                  std::chrono::duration<double> sinceStart, std::span<const std::uint8_t> request) {
    BusReply bus;
    std::vector<std::vector<std::uint8_t>> replies;
    for (BusSensor& sensor : sensors) {
        if (sensor.state.baud != lineBaud) {
            bus.outcomes.push_back(Outcome::OtherBaud);
            continue;
        }
        SlaveReply reply = serveRequest(sensor.state, measure(sensor.climate, sinceStart), request);
        bus.outcomes.push_back(reply.outcome);
        if (reply.outcome != Outcome::Answered)
            continue;
        if (replies.empty())
            bus.baudAfter = sensor.state.baud;
        replies.push_back(std::move(reply.bytes));
    }
    bus.answered = static_cast<int>(replies.size());
    bus.bytes = collide(replies);
    return bus;
}

} // namespace ht2207k::sim
