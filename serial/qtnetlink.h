#pragma once

#include "serial/net_address.h"
#include "serial/telnet_codec.h"

#include <QObject>
#include <QTcpSocket>

#include <chrono>
#include <cstdint>
#include <vector>

namespace ht2207k::serial {

// The serial link on a TCP connection to an Ethernet serial server: raw (tcp://), the bytes
// are the line's at the server's own settings; RFC 2217 (rfc2217://), they pass through
// Telnet and the line takes the baud rate, 8N1. Received bytes wait here until the console
// takes them and notify as QtSerialLink's do. QtSerialLink owns it and hands it the calls
// that reach the line while its COM number is a network port; the COM number, the input mode
// and the send notifications stay QtSerialLink's.
class QtNetLink : public QObject {
    Q_OBJECT

public:
    // An open that has neither a standing connection nor, for RFC 2217, the server's
    // confirmation of the settings by then fails (docs/decisions.md).
    static constexpr std::chrono::milliseconds kOpenBound{2000};
    // A raw server that turns a client away (ser2net: "Port already in use") closes at once;
    // a connection still there after this stands.
    static constexpr std::chrono::milliseconds kStandingWait{200};

    explicit QtNetLink(QObject* parent = nullptr);
    ~QtNetLink() override;

    // The server the next open reaches.
    void setAddress(const NetAddress& address) { m_address = address; }

    // The line's rate; over RFC 2217 an open line is set to it at once, 8N1.
    void setBaudRate(int baud);
    bool portOpen() const;
    bool setPortOpen(bool open);
    void setInputLen(int length);
    void setInBufferCount(int count);
    void setOutBufferCount(int count);
    void setRThreshold(int threshold);
    void output(const std::vector<std::uint8_t>& bytes);
    std::vector<std::uint8_t> input();
    int commEvent() const;

    int bytesWaiting() const;

signals:
    void notified();

private:
    bool telnet() const { return m_address.protocol == NetAddress::Rfc2217; }
    bool connectWithin(std::chrono::steady_clock::time_point deadline);
    bool settingsConfirmedWithin(std::chrono::steady_clock::time_point deadline);
    bool waitForServer(std::chrono::steady_clock::time_point deadline);
    // Reads what the server sent: Telnet's commands answered, the data kept.
    void takeReceived();
    void closeAfterLoss();
    void checkThreshold();
    void scheduleThresholdCheck();

    QTcpSocket m_socket;
    NetAddress m_address;
    TelnetCodec m_codec;
    std::vector<std::uint8_t> m_received; // data bytes not yet taken
    int m_baudRate = 9600;
    int m_inputLen = 0;
    int m_rThreshold = 0;
    int m_event = 0;
    bool m_open = false;
    bool m_raised = false;
    bool m_checkScheduled = false;
};

} // namespace ht2207k::serial
