#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ht2207k::serial {

// A serial port the system lists: its name (ttyUSB0) and the device that opens it
// (/dev/ttyUSB0).
struct SystemPort {
    std::string name;
    std::string location;
};

// Where the system's port list is read from: the real sysfs and /dev, or a tree laid out
// like them. `uartPresent` tells whether a port of the legacy 8250 driver has a UART behind
// it (the kernel makes ttyS0 to ttyS31 whether or not one is there).
struct PortListSource {
    std::string sys = "/sys";
    std::string dev = "/dev";
    std::function<bool(const std::string& device)> uartPresent;
};

// The ports the system lists now, in its own order, as Qt's port list on Linux gives them: each
// tty of /sys/class/tty with a parent device (or a Bluetooth, gadget or tty0tty line without
// one), the 8250 driver's ports only where a UART answers; in sysfs device path order. Without
// any tty in sysfs, the serial-looking nodes of /dev. Empty on Windows, where COMn is the
// port's own name.
std::vector<SystemPort> listSystemPorts(const PortListSource& source = {});

} // namespace ht2207k::serial
