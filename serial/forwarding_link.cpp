/*
 * Hands each call straight to the wrapped link and returns that link's answer, keeping no state of
 * its own. An override in a derived class can call the version here to pass the operation on. The
 * wrapped link is held by reference, so it must outlive this object.
 */
#include "serial/forwarding_link.h"

namespace ht2207k::serial {

bool ForwardingLink::setCommPort(int number) {
    return m_link.setCommPort(number);
}

int ForwardingLink::commPort() const {
    return m_link.commPort();
}

void ForwardingLink::setSettings(const std::string& settings) {
    m_link.setSettings(settings);
}

bool ForwardingLink::portOpen() const {
    // Asked afresh each time, so there is no copy of the port's state to go stale.
    return m_link.portOpen();
}

bool ForwardingLink::setPortOpen(bool open) {
    return m_link.setPortOpen(open);
}

void ForwardingLink::setInputMode(int mode) {
    m_link.setInputMode(mode);
}

void ForwardingLink::setInputLen(int length) {
    m_link.setInputLen(length);
}

void ForwardingLink::setInBufferCount(int count) {
    m_link.setInBufferCount(count);
}

void ForwardingLink::setOutBufferCount(int count) {
    m_link.setOutBufferCount(count);
}

void ForwardingLink::setRThreshold(int threshold) {
    m_link.setRThreshold(threshold);
}

void ForwardingLink::setSThreshold(int threshold) {
    m_link.setSThreshold(threshold);
}

void ForwardingLink::output(const std::vector<std::uint8_t>& bytes) {
    m_link.output(bytes);
}

std::vector<std::uint8_t> ForwardingLink::input() {
    // The bytes go to the caller only; an override that watches them must look at this result.
    return m_link.input();
}

int ForwardingLink::commEvent() const {
    return m_link.commEvent();
}

} // namespace ht2207k::serial
