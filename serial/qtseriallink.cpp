#include "serial/qtseriallink.h"

#include "serial/com_numbers.h"
#include "serial/comport.h"
#include "serial/net_address.h"
#include "serial/queued_call.h"

#include <QFile>
#include <QStringList>

#ifndef Q_OS_WIN
#include "serial/port_lock.h"
#endif

#include <optional>

namespace ht2207k::serial {

static_assert(SerialLink::kMaxCommPort == kMaxComNumber, "the window takes every COM number");

namespace {

struct LineSettings {
    qint32 baudRate;
    QSerialPort::Parity parity;
    QSerialPort::DataBits dataBits;
    QSerialPort::StopBits stopBits;
};

// "9600,N,8,1": baud rate, parity letter, data bits, stop bits.
std::optional<LineSettings> parseSettings(const QString& text) {
    const QStringList parts = text.split(u',');
    if (parts.size() != 4)
        return std::nullopt;
    bool ok = false;
    const qint32 baud = parts[0].trimmed().toInt(&ok);
    if (!ok || baud <= 0)
        return std::nullopt;

    LineSettings s{baud, QSerialPort::NoParity, QSerialPort::Data8, QSerialPort::OneStop};
    const QString parity = parts[1].trimmed().toUpper();
    if (parity == u"N")
        s.parity = QSerialPort::NoParity;
    else if (parity == u"E")
        s.parity = QSerialPort::EvenParity;
    else if (parity == u"O")
        s.parity = QSerialPort::OddParity;
    else if (parity == u"M")
        s.parity = QSerialPort::MarkParity;
    else if (parity == u"S")
        s.parity = QSerialPort::SpaceParity;
    else
        return std::nullopt;

    const int bits = parts[2].trimmed().toInt(&ok);
    if (!ok || bits < 5 || bits > 8)
        return std::nullopt;
    s.dataBits = static_cast<QSerialPort::DataBits>(bits);

    const QString stop = parts[3].trimmed();
    if (stop == u"1")
        s.stopBits = QSerialPort::OneStop;
    else if (stop == u"1.5")
        s.stopBits = QSerialPort::OneAndHalfStop;
    else if (stop == u"2")
        s.stopBits = QSerialPort::TwoStop;
    else
        return std::nullopt;
    return s;
}

// The device a path resolves to. Qt SerialPort names its lock file after the name it opens,
// so opening the device itself gives every link to one port the same lock, and the same lock
// ht2207k-cli takes.
QString lockedDevice(const QString& path) {
#ifdef Q_OS_WIN
    return path;
#else
    return QFile::decodeName(resolvedDevice(QFile::encodeName(path).toStdString()).c_str());
#endif
}

} // namespace

QtSerialLink::QtSerialLink(QObject* parent) : QObject(parent), m_port(this), m_net(this) {
    connect(&m_port, &QSerialPort::readyRead, this, &QtSerialLink::checkThreshold);
    connect(&m_port, &QSerialPort::errorOccurred, this, &QtSerialLink::onError);
    connect(&m_net, &QtNetLink::notified, this, [this] {
        m_event = m_net.commEvent();
        emit notified();
    });
}

QtSerialLink::~QtSerialLink() = default;

bool QtSerialLink::setCommPort(int number) {
    // Like the control: the number changes only while the port is closed.
    if (portOpen() || number < 1 || number > kMaxCommPort)
        return false;
    m_commPort = number;
    return true;
}

int QtSerialLink::commPort() const {
    return m_commPort;
}

void QtSerialLink::setSettings(const std::string& settings) {
    // A text that does not parse keeps the settings in force.
    const auto parsed = parseSettings(QString::fromStdString(settings));
    if (!parsed)
        return;
    m_baudRate = parsed->baudRate;
    m_parity = parsed->parity;
    m_dataBits = parsed->dataBits;
    m_stopBits = parsed->stopBits;
    m_net.setBaudRate(m_baudRate);
    if (m_port.isOpen())
        applyLineSettings();
}

bool QtSerialLink::portOpen() const {
    return m_port.isOpen() || m_net.portOpen();
}

bool QtSerialLink::setPortOpen(bool open) {
    if (!open) {
        m_port.close();
        m_net.setPortOpen(false);
        m_raised = false;
        return true;
    }
    if (portOpen())
        return false; // like the control: opening an open port is an error
    const QString device = m_portList.device(m_commPort);
    if (isNetworkPort(device.toStdString())) {
        // A malformed address opens nothing, as a missing device does.
        const std::optional<NetAddress> address = netAddress(device.toStdString());
        if (!address)
            return false;
        m_net.setAddress(*address);
        return m_net.setPortOpen(true);
    }
    // The system console named in HT2207K_COMn is no sensor line: nothing is set or sent on
    // it, and the entry's tooltip says why.
    if (device.isEmpty() || isConsole(device))
        return false;
    const QString opened = lockedDevice(device);
    m_port.setPortName(opened);
    // Stored before opening so the port starts with them; flow control stays off.
    m_port.setBaudRate(m_baudRate);
    m_port.setDataBits(m_dataBits);
    m_port.setParity(m_parity);
    m_port.setStopBits(m_stopBits);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
#ifndef Q_OS_WIN
    // Qt's lock reads a lock file it finds whole, and waits on it: a stranger's FIFO or link to
    // /dev/zero in the lock folder would stop the window. Judged first, as ht2207k-cli does,
    // and a stale one removed as ht2207k-cli removes it.
    if (!clearStaleLock(QFile::encodeName(opened).toStdString()).ok())
        return false;
#endif
    if (!m_port.open(QIODevice::ReadWrite))
        return false;
    m_raised = false;
    return true;
}

void QtSerialLink::applyLineSettings() {
    // A device that refuses one of these (a pseudo-terminal refuses parity) keeps working with
    // what it has, so a refusal is not an error of the link.
    m_port.setBaudRate(m_baudRate);
    m_port.setDataBits(m_dataBits);
    m_port.setParity(m_parity);
    m_port.setStopBits(m_stopBits);
}

void QtSerialLink::setInputMode(int) {
    // Input is always a byte array.
}

void QtSerialLink::setInputLen(int length) {
    m_net.setInputLen(length);
    m_inputLen = length > 0 ? length : 0;
}

void QtSerialLink::setInBufferCount(int count) {
    m_net.setInBufferCount(count);
    if (count != 0 || !m_port.isOpen())
        return;
    // Both the driver's queue and what Qt has already read into its own buffer.
    m_port.clear(QSerialPort::Input);
    m_port.readAll();
    m_raised = false;
}

void QtSerialLink::setOutBufferCount(int count) {
    m_net.setOutBufferCount(count);
    if (count == 0 && m_port.isOpen())
        m_port.clear(QSerialPort::Output);
}

void QtSerialLink::setRThreshold(int threshold) {
    m_net.setRThreshold(threshold);
    m_rThreshold = threshold > 0 ? threshold : 0;
    m_raised = false;
    scheduleThresholdCheck();
}

void QtSerialLink::setSThreshold(int) {
    // No notifications about sending are ever raised.
}

void QtSerialLink::output(const std::vector<std::uint8_t>& bytes) {
    m_net.output(bytes);
    if (!m_port.isOpen() || bytes.empty())
        return;
    const auto size = static_cast<qint64>(bytes.size());
    if (m_port.write(reinterpret_cast<const char*>(bytes.data()), size) != size) {
        closeAfterError();
        return;
    }
    // Hand the frame to the driver now, as the control did: a port closed right after sending
    // (a baud selection) must not drop it from Qt's write buffer. A driver that refuses it
    // raises a write error (onError).
    m_port.flush();
}

std::vector<std::uint8_t> QtSerialLink::input() {
    if (m_net.portOpen())
        return m_net.input();
    if (!m_port.isOpen())
        return {};
    const QByteArray data = m_inputLen > 0 ? m_port.read(m_inputLen) : m_port.readAll();
    m_raised = false;
    if (m_port.bytesAvailable() > 0)
        scheduleThresholdCheck();
    return {data.begin(), data.end()};
}

int QtSerialLink::commEvent() const {
    return m_event;
}

int QtSerialLink::bytesWaiting() const {
    if (m_net.portOpen())
        return m_net.bytesWaiting();
    return m_port.isOpen() ? static_cast<int>(m_port.bytesAvailable()) : 0;
}

void QtSerialLink::scheduleThresholdCheck() {
    // Bytes may already wait when the threshold is armed; the notification for them still
    // comes from the event loop, after the console's call has returned.
    callOnceQueued(this, m_checkScheduled, [this] { checkThreshold(); });
}

void QtSerialLink::checkThreshold() {
    if (m_raised || m_rThreshold < 1 || !m_port.isOpen() || m_port.bytesAvailable() < m_rThreshold)
        return;
    m_raised = true;
    m_event = kEvReceive;
    emit notified();
}

void QtSerialLink::onError(QSerialPort::SerialPortError error) {
    // A vanished device keeps raising read errors while the port still reads as open; close it
    // on the first one so the console sees a closed port instead of an error storm. A write
    // the driver refuses loses the request just as surely: the same.
    if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError ||
        error == QSerialPort::WriteError)
        closeAfterError();
}

void QtSerialLink::closeAfterError() {
    // The next request finds the port closed and says so, as the console does for any port
    // that is not open.
    if (!m_port.isOpen())
        return;
    m_port.close();
    m_raised = false;
}

} // namespace ht2207k::serial
