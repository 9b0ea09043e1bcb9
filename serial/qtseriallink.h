#pragma once

#include "serial/comport.h"
#include "serial/qtnetlink.h"
#include "serial/seriallink.h"

#include <QObject>
#include <QSerialPort>

namespace ht2207k::serial {

// The serial link on Qt SerialPort. COM numbers reach devices as comport.h says. Received
// bytes wait in the port until the console takes them; once at least RThreshold bytes wait,
// the link emits notified() with CommEvent 2, once until they are taken or discarded.
// Notifications always come from the event loop, never from inside a call of the console.
// A COM number whose HT2207K_COMn names tcp://HOST:PORT or rfc2217://HOST:PORT opens a line on
// an Ethernet serial server instead (QtNetLink), which the console sees no different.
class QtSerialLink : public QObject, public SerialLink {
    Q_OBJECT

public:
    explicit QtSerialLink(QObject* parent = nullptr);
    ~QtSerialLink() override;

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

    // Received bytes not yet taken.
    int bytesWaiting() const;

    // The system's port list the COM numbers are resolved with, kept between openings.
    SystemPortList& portList() { return m_portList; }

signals:
    // OnComm: read commEvent() for its code.
    void notified();

private:
    void checkThreshold();
    void scheduleThresholdCheck();
    void onError(QSerialPort::SerialPortError error);
    void closeAfterError();
    void applyLineSettings();

    QSerialPort m_port; // a child, so that tests can reach its error signal
    QtNetLink m_net;    // the line while COMn is a network port
    SystemPortList m_portList;
    int m_commPort = 1;
    qint32 m_baudRate = 9600;
    QSerialPort::Parity m_parity = QSerialPort::NoParity;
    QSerialPort::DataBits m_dataBits = QSerialPort::Data8;
    QSerialPort::StopBits m_stopBits = QSerialPort::OneStop;
    int m_inputLen = 0;
    int m_rThreshold = 0;
    int m_event = 0;
    bool m_raised = false; // notified for the bytes now waiting
    bool m_checkScheduled = false;
};

} // namespace ht2207k::serial
