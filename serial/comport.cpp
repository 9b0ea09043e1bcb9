/*
 * Puts the COM number rules into Qt types and words the tooltips of the port list. Paths and lists
 * are converted to standard strings, the ordering and access decisions are made by the functions
 * called, and the results are converted back. A tooltip comes from resolving a number to its
 * device and then asking what stands in the way of opening it. SystemPortList keeps the devices
 * and consoles of one reading together until the next reread.
 */
#include "serial/comport.h"

#include "serial/lock_tip.h"
#include "serial/net_address.h"

#include <QCoreApplication>
#include <QFile>

namespace ht2207k::serial {

namespace {

QString text(const std::string& s) {
    // Paths use Qt's file name encoding in both directions, here and in bytes(), rather than
    // assuming UTF-8.
    return QFile::decodeName(QByteArray::fromStdString(s));
}

std::string bytes(const QString& s) {
    return QFile::encodeName(s).toStdString();
}

QStringList texts(const std::vector<std::string>& list) {
    QStringList out;
    for (const std::string& s : list)
        out << text(s);
    return out;
}

std::vector<std::string> bytesOf(const QStringList& list) {
    std::vector<std::string> out;
    for (const QString& s : list)
        out.push_back(bytes(s));
    return out;
}

std::vector<SystemPort> plain(const QList<ListedPort>& listed) {
    std::vector<SystemPort> ports;
    for (const ListedPort& port : listed)
        ports.push_back({bytes(port.name), bytes(port.location)});
    return ports;
}

QString resolve(int number, const QStringList& listed) {
    return text(comDeviceAmong(number, bytesOf(listed)));
}

// Why the device cannot be opened, in a few words; empty when nothing stands in the way.
QString openProblem(const QString& device) {
    const PortAccess access = portAccess(bytes(device));
    switch (access.kind) {
    case PortAccess::Usable:
        return {};
    case PortAccess::Missing:
        return QCoreApplication::translate("serial", "设备不存在");
    case PortAccess::Console:
        return QCoreApplication::translate("serial", "系统控制台，不作传感器串口，不予打开");
    case PortAccess::InUse:
        // Only a lock in use with a known pid goes on to the holder's wording below; other lock
        // states, such as a dead holder's, are worded by lockTip.
        if (access.lock.code != LockProblem::InUse || access.lock.pid <= 0)
            return lockTip(access.lock);
        return access.holderPid > 0
                   ? QCoreApplication::translate("serial", "已被 %1（进程 %2）占用")
                         .arg(QString::fromLocal8Bit(access.holder.c_str()))
                         .arg(access.holderPid)
                   : QCoreApplication::translate("serial", "已被 %1 占用")
                         .arg(QString::fromLocal8Bit(access.holder.c_str()));
    // Leaves the switch for the permission texts below, which name the group when it is known.
    case PortAccess::NoPermission:
        break;
    }
    if (access.group.empty())
        return QCoreApplication::translate("serial", "无访问权限");
    return QCoreApplication::translate("serial", "无访问权限（需加入 %1 组）")
        .arg(QString::fromLocal8Bit(access.group.c_str()));
}

// A line on an Ethernet serial server, by its host and port; nothing is asked of the server
// until the port opens.
QString describeServer(const QString& url) {
    const std::optional<NetAddress> address = netAddress(bytes(url));
    if (!address)
        return url + QCoreApplication::translate("serial", "：") +
               QCoreApplication::translate("serial",
                                           "地址应为 tcp://主机:端口 或 rfc2217://主机:端口");
    const QString host = text(address->host);
    // A host with colons, an IPv6 address, is bracketed to set it apart from the port: "::1" and
    // 4001 read "[::1]:4001". The three values go into one arg() call, so a % in the host is not
    // taken for a placeholder.
    return QCoreApplication::translate("serial", "串口服务器 %1:%2（%3）")
        .arg(host.contains(u':') ? u'[' + host + u']' : host, text(address->port),
             address->protocol == NetAddress::Rfc2217
                 ? QStringLiteral("RFC 2217")
                 : QCoreApplication::translate("serial", "TCP 原始数据"));
}

QString describe(const QString& device, const QStringList& consoles) {
    // Server addresses are sorted out first, since they are no device files for openProblem to
    // examine.
    if (isNetworkPort(bytes(device)))
        return describeServer(device);
    // With no device, the consoles left out are named, so the user can see why a port the system
    // has got no number.
    if (device.isEmpty())
        return consoles.isEmpty()
                   ? QCoreApplication::translate("serial", "没有对应的串口设备")
                   : QCoreApplication::translate("serial",
                                                 "没有对应的串口设备（系统控制台 %1 不列入）")
                         .arg(consoles.join(QCoreApplication::translate("serial", "、")));
    const QString problem = openProblem(device);
    return problem.isEmpty() ? device
                             : device + QCoreApplication::translate("serial", "：") + problem;
}

QStringList descriptions(const QStringList& listed, const QStringList& consoles, int count) {
    QStringList descriptions;
    // Entry n-1 describes COMn; a count below 1 gives an empty list.
    for (int number = 1; number <= count; ++number)
        descriptions << describe(resolve(number, listed), consoles);
    return descriptions;
}

} // namespace

QStringList orderedPortNames(QStringList names) {
    return texts(inComOrder(bytesOf(names)));
}

QList<ListedPort> systemPorts() {
    QList<ListedPort> listed;
    for (const SystemPort& port : listSystemPorts())
        listed.append({text(port.name), text(port.location)});
    return listed;
}

bool isConsole(const QString& device) {
    return isConsoleDevice(bytes(device));
}

QStringList consolesAmong(const QList<ListedPort>& listed) {
    return texts(consoleLocations(plain(listed)));
}

QStringList locationsInComOrder(const QList<ListedPort>& listed) {
    return texts(locationsByComNumber(plain(listed)));
}

QString comPortDevice(int number) {
    return text(comDevice(number));
}

QStringList comPortDescriptions(int count) {
    // One reading serves both arguments below, so the consoles named belong to the same list as
    // the devices.
    const std::vector<SystemPort> ports = listSystemPorts();
    return descriptions(texts(locationsByComNumber(ports)), texts(consoleLocations(ports)), count);
}

SystemPortList::SystemPortList(Lister lister) : m_lister(std::move(lister)) {}

QString SystemPortList::device(int number) {
    // The list is read only when the environment names no device.
    if (number >= 1 && environmentDevice(number).empty())
        return resolve(number, locations());
    // No list is needed here: a number below 1 has no device, and otherwise the environment has
    // named one.
    return resolve(number, {});
}

QStringList SystemPortList::rereadDescriptions(int count) {
    // Forgetting the list makes locations() call the lister again; without this the old ports
    // would be described.
    m_locations.reset();
    // m_consoles is passed by reference and refilled by locations(), so the new consoles are seen
    // whichever argument is evaluated first.
    return descriptions(locations(), m_consoles, count);
}

const QStringList& SystemPortList::locations() {
    // The optional tells "not read yet" from "read, no ports", so a machine without ports is not
    // read again at each call.
    if (!m_locations) {
        const std::vector<SystemPort> ports = plain(m_lister());
        m_locations = texts(locationsByComNumber(ports));
        m_consoles = texts(consoleLocations(ports));
    }
    // The reference is to the member itself and holds only until the next reread resets it.
    return *m_locations;
}

} // namespace ht2207k::serial
