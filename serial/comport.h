#pragma once

#include "serial/com_numbers.h"
#include "serial/port_access.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace ht2207k::serial {

// COM numbers, the system's port list and what stands in the way of a port (com_numbers.h,
// system_ports.h, port_access.h), in the window's Qt types, and the port list's tooltips.

// The device COMn opens, or an empty text when there is none.
QString comPortDevice(int number);

// Port names (ttyS1, ttyUSB0, ...) in the order COM numbers are given to them.
QStringList orderedPortNames(QStringList names);

// A port the system lists: its name (ttyUSB0) and the device that opens it (/dev/ttyUSB0).
struct ListedPort {
    QString name;
    QString location;
};
// The ports the system lists now, in its own order.
QList<ListedPort> systemPorts();
// The devices of the listed ports in COM number order: COM1 is the first. The system's
// consoles are left out.
QStringList locationsInComOrder(const QList<ListedPort>& listed);
// The devices of the listed ports left out as system consoles.
QStringList consolesAmong(const QList<ListedPort>& listed);
// Whether the device is an active system console (always false on Windows).
bool isConsole(const QString& device);

// The system's port list, read when first needed and kept until read again, for a program
// that opens ports often: the window reads it again when its port list opens, not at every
// port open, since reading it takes milliseconds. COMn follows comPortDevice's rule.
class SystemPortList {
public:
    using Lister = std::function<QList<ListedPort>()>;
    explicit SystemPortList(Lister lister = systemPorts);

    // The device COMn opens, from the list as last read.
    QString device(int number);
    // Reads the list again; the tooltips of COM1 to COMcount from it (comPortDescriptions).
    QStringList rereadDescriptions(int count);

private:
    const QStringList& locations();

    Lister m_lister;
    std::optional<QStringList> m_locations;
    QStringList m_consoles; // left out of the list as last read
};

// Tooltips of the port-list entries COM1 to COMcount: the device each resolves to and, where
// it cannot be opened, why (missing, no permission naming the group that owns the node, in
// use by another program, named with its pid, a lock file that stands in the way, or the
// system console); an entry without a device names the consoles left out.
QStringList comPortDescriptions(int count);

} // namespace ht2207k::serial
