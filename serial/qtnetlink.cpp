#include "serial/qtnetlink.h"

#include "serial/host_lookup.h"
#include "serial/queued_call.h"
#include "serial/seriallink.h"

#include <QMetaObject>
#include <QString>

#include <algorithm>

namespace ht2207k::serial {

namespace {

using Clock = std::chrono::steady_clock;

int msLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<long long>(left, 0));
}

} // namespace

QtNetLink::QtNetLink(QObject* parent) : QObject(parent), m_socket(this) {
    connect(&m_socket, &QTcpSocket::readyRead, this, [this] {
        takeReceived();
        checkThreshold();
    });
    // A server gone, or a connection reset, is a pulled adapter: the port closes. A wait of
    // the open's that runs out is no loss.
    connect(&m_socket, &QTcpSocket::disconnected, this, &QtNetLink::closeAfterLoss);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        if (e != QAbstractSocket::SocketTimeoutError)
            closeAfterLoss();
    });
}

QtNetLink::~QtNetLink() = default;

void QtNetLink::setBaudRate(int baud) {
    // Only the rate reaches the server: the line is always 8N1.
    if (baud <= 0)
        return;
    m_baudRate = baud;
    if (m_open && telnet()) {
        const std::vector<std::uint8_t> set = TelnetCodec::lineSettings(m_baudRate);
        m_socket.write(reinterpret_cast<const char*>(set.data()), static_cast<qint64>(set.size()));
        m_socket.flush();
    }
}

bool QtNetLink::portOpen() const {
    return m_open;
}

bool QtNetLink::setPortOpen(bool open) {
    if (!open) {
        m_open = false;
        m_raised = false;
        m_received.clear();
        // What was sent goes out first; a server that does not take it is let go.
        m_socket.disconnectFromHost();
        if (m_socket.state() != QAbstractSocket::UnconnectedState)
            m_socket.abort();
        return true;
    }
    if (m_open)
        return false;
    const Clock::time_point deadline = Clock::now() + kOpenBound;
    m_codec = TelnetCodec();
    m_received.clear();
    m_raised = false;
    if (!connectWithin(deadline)) {
        m_socket.abort();
        return false;
    }
    // Whatever came before the port opened is none of a reply.
    m_received.clear();
    m_open = true;
    return true;
}

bool QtNetLink::connectWithin(Clock::time_point deadline) {
    // Qt's own lookup within waitForConnected() waits on the resolver without a bound.
    const auto port = static_cast<quint16>(std::stoi(m_address.port));
    bool connected = false;
    for (const QHostAddress& address :
         hostAddressesBy(QString::fromStdString(m_address.host), deadline)) {
        m_socket.abort();
        m_socket.connectToHost(address, port);
        if ((connected = m_socket.waitForConnected(msLeft(deadline))) || msLeft(deadline) == 0)
            break;
    }
    if (!connected)
        return false;
    // A request goes out whole at once.
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (telnet())
        return settingsConfirmedWithin(deadline);
    // ser2net takes the connection of a second client, says the port is in use and closes.
    return !m_socket.waitForDisconnected(
               std::min(msLeft(deadline), static_cast<int>(kStandingWait.count()))) &&
           m_socket.state() == QAbstractSocket::ConnectedState;
}

bool QtNetLink::settingsConfirmedWithin(Clock::time_point deadline) {
    // The settings go out once the server has agreed to COM port control; the port is open
    // once it has confirmed them. ser2net tells a second client the port is in use, then
    // closes: no confirmation comes.
    const std::vector<std::uint8_t> opening = m_codec.opening();
    m_socket.write(reinterpret_cast<const char*>(opening.data()),
                   static_cast<qint64>(opening.size()));
    while (m_codec.comPort() != TelnetCodec::ComPort::Accepted)
        if (!waitForServer(deadline))
            return false;
    const std::vector<std::uint8_t> set = TelnetCodec::lineSettings(m_baudRate);
    m_socket.write(reinterpret_cast<const char*>(set.data()), static_cast<qint64>(set.size()));
    while (!m_codec.settingsTaken())
        if (!waitForServer(deadline))
            return false;
    return true;
}

bool QtNetLink::waitForServer(Clock::time_point deadline) {
    // The answers arrive through takeReceived(), which readyRead calls within the wait.
    if (m_codec.comPort() == TelnetCodec::ComPort::Refused ||
        m_socket.state() != QAbstractSocket::ConnectedState)
        return false;
    if (m_socket.bytesToWrite() > 0)
        m_socket.waitForBytesWritten(msLeft(deadline));
    if (m_socket.bytesAvailable() > 0)
        takeReceived();
    else if (!m_socket.waitForReadyRead(msLeft(deadline)))
        return false;
    return m_codec.comPort() != TelnetCodec::ComPort::Refused;
}

void QtNetLink::takeReceived() {
    const QByteArray raw = m_socket.readAll();
    if (raw.isEmpty())
        return;
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(raw.data()),
                                              static_cast<std::size_t>(raw.size()));
    if (!telnet()) {
        m_received.insert(m_received.end(), bytes.begin(), bytes.end());
    } else {
        std::vector<std::uint8_t> answers;
        m_codec.decode(bytes, m_received, answers);
        if (!answers.empty())
            m_socket.write(reinterpret_cast<const char*>(answers.data()),
                           static_cast<qint64>(answers.size()));
    }
}

void QtNetLink::closeAfterLoss() {
    // Like a vanished device: the next request finds the port closed and says so.
    if (!m_open)
        return;
    m_open = false;
    m_raised = false;
    m_received.clear();
    // Not from within the socket's own signal.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_open)
                m_socket.abort();
        },
        Qt::QueuedConnection);
}

void QtNetLink::setInputLen(int length) {
    m_inputLen = length > 0 ? length : 0;
}

void QtNetLink::setInBufferCount(int count) {
    if (count != 0 || !m_open)
        return;
    takeReceived();
    m_received.clear();
    m_raised = false;
}

void QtNetLink::setOutBufferCount(int) {
    // Bytes handed to the connection are the server's already.
}

void QtNetLink::setRThreshold(int threshold) {
    m_rThreshold = threshold > 0 ? threshold : 0;
    m_raised = false;
    scheduleThresholdCheck();
}

void QtNetLink::output(const std::vector<std::uint8_t>& bytes) {
    if (!m_open || bytes.empty())
        return;
    const std::vector<std::uint8_t> sent = telnet() ? TelnetCodec::escaped(bytes) : bytes;
    const auto size = static_cast<qint64>(sent.size());
    if (m_socket.write(reinterpret_cast<const char*>(sent.data()), size) != size) {
        closeAfterLoss();
        return;
    }
    m_socket.flush();
}

std::vector<std::uint8_t> QtNetLink::input() {
    if (!m_open)
        return {};
    const std::size_t taken =
        m_inputLen > 0 ? std::min(m_received.size(), static_cast<std::size_t>(m_inputLen))
                       : m_received.size();
    std::vector<std::uint8_t> data(m_received.begin(), m_received.begin() + taken);
    m_received.erase(m_received.begin(), m_received.begin() + taken);
    m_raised = false;
    if (!m_received.empty())
        scheduleThresholdCheck();
    return data;
}

int QtNetLink::commEvent() const {
    return m_event;
}

int QtNetLink::bytesWaiting() const {
    return m_open ? static_cast<int>(m_received.size()) : 0;
}

void QtNetLink::scheduleThresholdCheck() {
    callOnceQueued(this, m_checkScheduled, [this] { checkThreshold(); });
}

void QtNetLink::checkThreshold() {
    if (m_raised || m_rThreshold < 1 || !m_open ||
        m_received.size() < static_cast<std::size_t>(m_rThreshold))
        return;
    m_raised = true;
    m_event = SerialLink::kEvReceive; // as the console reads it
    emit notified();
}

} // namespace ht2207k::serial
