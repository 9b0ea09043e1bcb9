#pragma once

#include "serial/forwarding_link.h"
#include "serial/trafficlog.h"

#include <QDateTime>

#include <cstdint>
#include <optional>
#include <vector>

namespace ht2207k::serial {

// A serial link that writes what crosses it into a traffic log and otherwise passes every
// operation through unchanged. Each frame sent is a TX line at once. Each block taken with
// input() is held until whoever took it has shown it (receivedShown), so that its RX line can
// carry the values the window then shows; a block nobody reports is written without values
// before the next frame or block, or when the link goes.
class LoggedLink : public ForwardingLink {
public:
    LoggedLink(SerialLink& link, TrafficLog& log);
    ~LoggedLink() override;

    void output(const std::vector<std::uint8_t>& bytes) override;
    std::vector<std::uint8_t> input() override;

    // The block the last input() took, while its RX line is not written yet.
    const std::vector<std::uint8_t>* heldBlock() const;
    // Writes the held block's RX line with these values (none: empty value columns).
    void receivedShown(const std::optional<ShownValues>& values);

private:
    struct Block {
        QDateTime time;
        std::vector<std::uint8_t> bytes;
    };

    TrafficLog& m_log;
    std::optional<Block> m_held;
};

} // namespace ht2207k::serial
