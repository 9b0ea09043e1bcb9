#pragma once

#include "serial/seriallink.h"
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
class LoggedLink : public SerialLink {
public:
    LoggedLink(SerialLink& link, TrafficLog& log);
    ~LoggedLink() override;
    LoggedLink(const LoggedLink&) = delete;
    LoggedLink& operator=(const LoggedLink&) = delete;

    bool setCommPort(int number) override;
    int commPort() const override;
    void setSettings(const std::string& settings) override;
    bool portOpen() const override;
    bool setPortOpen(bool open) override;
    void setInputMode(int mode) override;
    void setInputLen(int length) override;
    void setInBufferCount(int count) override;
    void setOutBufferCount(int count) override;
    void setRThreshold(int threshold) override;
    void setSThreshold(int threshold) override;
    void output(const std::vector<std::uint8_t>& bytes) override;
    std::vector<std::uint8_t> input() override;
    int commEvent() const override;

    // The block the last input() took, while its RX line is not written yet.
    const std::vector<std::uint8_t>* heldBlock() const;
    // Writes the held block's RX line with these values (none: empty value columns).
    void receivedShown(const std::optional<ShownValues>& values);

private:
    struct Block {
        QDateTime time;
        std::vector<std::uint8_t> bytes;
    };

    SerialLink& m_link;
    TrafficLog& m_log;
    std::optional<Block> m_held;
};

} // namespace ht2207k::serial
