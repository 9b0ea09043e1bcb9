#pragma once

#include "serial/seriallink.h"

namespace ht2207k::serial {

// A link that passes every operation on to another one unchanged: the base of the links that
// sit between the console and the real one to watch what crosses it (the traffic log, the
// audit trail), each overriding only what it watches.
class ForwardingLink : public SerialLink {
public:
    explicit ForwardingLink(SerialLink& link) : m_link(link) {}
    ForwardingLink(const ForwardingLink&) = delete;
    ForwardingLink& operator=(const ForwardingLink&) = delete;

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

protected:
    SerialLink& m_link;
};

} // namespace ht2207k::serial
