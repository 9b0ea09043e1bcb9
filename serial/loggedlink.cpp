#include "serial/loggedlink.h"

namespace ht2207k::serial {

LoggedLink::LoggedLink(SerialLink& link, TrafficLog& log) : m_link(link), m_log(log) {}

LoggedLink::~LoggedLink() {
    receivedShown(std::nullopt);
}

bool LoggedLink::setCommPort(int number) {
    return m_link.setCommPort(number);
}

int LoggedLink::commPort() const {
    return m_link.commPort();
}

void LoggedLink::setSettings(const std::string& settings) {
    m_link.setSettings(settings);
}

bool LoggedLink::portOpen() const {
    return m_link.portOpen();
}

bool LoggedLink::setPortOpen(bool open) {
    return m_link.setPortOpen(open);
}

void LoggedLink::setInputMode(int mode) {
    m_link.setInputMode(mode);
}

void LoggedLink::setInputLen(int length) {
    m_link.setInputLen(length);
}

void LoggedLink::setInBufferCount(int count) {
    m_link.setInBufferCount(count);
}

void LoggedLink::setOutBufferCount(int count) {
    m_link.setOutBufferCount(count);
}

void LoggedLink::setRThreshold(int threshold) {
    m_link.setRThreshold(threshold);
}

void LoggedLink::setSThreshold(int threshold) {
    m_link.setSThreshold(threshold);
}

void LoggedLink::output(const std::vector<std::uint8_t>& bytes) {
    receivedShown(std::nullopt);
    m_link.output(bytes);
    m_log.write(QDateTime::currentDateTime(), TrafficDirection::TX, bytes);
}

std::vector<std::uint8_t> LoggedLink::input() {
    receivedShown(std::nullopt);
    std::vector<std::uint8_t> bytes = m_link.input();
    // Stamped when taken, not when its line is written after the window has shown it.
    m_held = Block{QDateTime::currentDateTime(), bytes};
    return bytes;
}

int LoggedLink::commEvent() const {
    return m_link.commEvent();
}

const std::vector<std::uint8_t>* LoggedLink::heldBlock() const {
    return m_held ? &m_held->bytes : nullptr;
}

void LoggedLink::receivedShown(const std::optional<ShownValues>& values) {
    if (!m_held)
        return;
    m_log.write(m_held->time, TrafficDirection::RX, m_held->bytes, values);
    m_held.reset();
}

} // namespace ht2207k::serial
