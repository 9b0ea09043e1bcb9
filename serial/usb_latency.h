#pragma once

#include <string>

namespace ht2207k::serial {

// A USB serial adapter's latency timer as sysfs gives it: the driver holds received bytes
// this long before it hands them on (16 ms by default for FTDI's), which every reply waits.
struct UsbLatency {
    bool known = false; // the device has a latency_timer in sysfs
    int ms = 0;
    std::string name;   // the tty (ttyUSB0)
    std::string driver; // the usb-serial driver (ftdi_sio); empty when not known
};

// The latency timer of `device` (a path, a link to one, or the name as given), read below
// `sys` (the real sysfs, or a tree laid out like it). Not known on Windows.
UsbLatency usbLatency(const std::string& device, const std::string& sys = "/sys");

} // namespace ht2207k::serial
