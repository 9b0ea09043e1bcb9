// The system's port list read from a tree laid out as sysfs and /dev: which ttys are ports,
// in which order, and where a system without sysfs's tty folder looks instead. The layouts
// are those of a PC's USB adapters and UARTs, a Raspberry Pi's UART and the kernel's virtual
// lines; the legacy 8250 ports are asked through a probe of the test's, so no device is opened.

#include "serial/system_ports.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ht2207k::serial::listSystemPorts;
using ht2207k::serial::PortListSource;
using ht2207k::serial::SystemPort;

class FakeSystem : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_root.made());
        fs::create_directories(sys() / "class" / "tty");
        fs::create_directories(dev());
    }

    fs::path sys() const { return m_root.path() / "sys"; }
    fs::path dev() const { return m_root.path() / "dev"; }

    static void write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    // A device folder below devices/ with the driver it is bound to ("" for none).
    void device(const std::string& path, const std::string& driver) {
        const fs::path folder = sys() / "devices" / path;
        write(folder / "uevent", driver.empty() ? "" : "DRIVER=" + driver + "\n");
        if (!driver.empty()) {
            fs::create_directories(sys() / "bus" / "any" / "drivers" / driver);
            fs::create_symlink(sys() / "bus" / "any" / "drivers" / driver, folder / "driver");
        }
    }
    // A tty below the device folder `parent` (its tty/ class folder in between), linked from
    // class/tty as the kernel links it; `devname` empty for a uevent without one.
    void tty(const std::string& parent, const std::string& name, const std::string& devname,
             const std::string& subsystem = "tty") {
        const std::string path = parent + (parent.find("virtual") == 0 ? "/" : "/tty/") + name;
        const fs::path folder = sys() / "devices" / path;
        write(folder / "uevent",
              "MAJOR=4\nMINOR=64\n" + (devname.empty() ? "" : "DEVNAME=" + devname + "\n"));
        fs::create_symlink(sys() / "class" / subsystem, folder / "subsystem");
        fs::create_symlink("../../devices/" + path, sys() / "class" / "tty" / name);
    }
    void node(const std::string& name) { write(dev() / name, ""); }

    std::vector<SystemPort> listed() {
        PortListSource source{sys().string(), dev().string(), [this](const std::string& device) {
                                  m_probed.push_back(device);
                                  return device == (dev() / "ttyS1").string();
                              }};
        return listSystemPorts(source);
    }
    std::vector<std::string> names(const std::vector<SystemPort>& ports) {
        std::vector<std::string> out;
        for (const SystemPort& port : ports)
            out.push_back(port.name + "=" + port.location);
        return out;
    }
    std::string at(const std::string& name) const { return (dev() / name).string(); }

    TestFolder m_root{"system-ports"};
    std::vector<std::string> m_probed;
};

TEST_F(FakeSystem, TtysWithAParentDeviceAreListedInDevicePathOrder) {
    device("pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB10", "ftdi_sio");
    tty("pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB10", "ttyUSB10", "ttyUSB10");
    device("pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/ttyUSB2", "ftdi_sio");
    tty("pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/ttyUSB2", "ttyUSB2", "ttyUSB2");
    device("pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0", "cdc_acm");
    tty("pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0", "ttyACM0", "ttyACM0");
    device("pnp0/00:04", "serial");
    tty("pnp0/00:04", "ttyS0", "ttyS0");
    device("platform/fe201000.serial", "uart-pl011");
    tty("platform/fe201000.serial", "ttyAMA0", "ttyAMA0");
    device("platform/unbound", "");
    tty("platform/unbound", "ttyX3", "ttyX3");
    device("platform/absolute", "x");
    tty("platform/absolute", "ttyAbs", "/dev/ttyAbs");
    device("platform/quiet", "x");
    tty("platform/quiet", "ttyQ0", "");

    EXPECT_EQ(names(listed()), (std::vector<std::string>{
                                   "ttyUSB2=" + at("ttyUSB2"),
                                   "ttyUSB10=" + at("ttyUSB10"),
                                   "ttyACM0=" + at("ttyACM0"),
                                   "ttyAbs=" + at("ttyAbs"),
                                   "ttyAMA0=" + at("ttyAMA0"),
                                   "ttyQ0=", // no node named: no device to open
                                   "ttyX3=" + at("ttyX3"),
                                   "ttyS0=" + at("ttyS0"),
                               }));
    EXPECT_TRUE(m_probed.empty());
}

// The 8250 driver makes ttyS0 to ttyS31 whether or not a UART is there: only those the probe
// finds one behind are ports.
TEST_F(FakeSystem, TheLegacy8250PortsAreListedOnlyWhereAUartAnswers) {
    device("platform/serial8250", "serial8250");
    for (const char* name : {"ttyS1", "ttyS2", "ttyS3"})
        tty("platform/serial8250", name, name);
    EXPECT_EQ(names(listed()), (std::vector<std::string>{"ttyS1=" + at("ttyS1")}));
    EXPECT_EQ(m_probed, (std::vector<std::string>{at("ttyS1"), at("ttyS2"), at("ttyS3")}));
}

TEST_F(FakeSystem, LinesWithoutAParentDeviceAreListedOnlyForBluetoothGadgetsAndNullModems) {
    struct Case {
        const char* name;
        bool listed;
    };
    const Case cases[] = {
        {"tty0", false},   {"console", false},  {"ptmx", false},      {"ttyS9", false},
        {"rfcomm0", true}, {"rfcomm255", true}, {"rfcomm256", false}, {"rfcommx", false},
        {"rfcomm", false}, {"ttyGS0", true},    {"tnt0", true},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        tty("virtual/tty", c.name, c.name);
        if (c.listed)
            expected.push_back(std::string(c.name) + "=" + at(c.name));
    }
    std::sort(expected.begin(), expected.end()); // one folder: the names' order
    EXPECT_EQ(names(listed()), expected);
}

TEST_F(FakeSystem, WhatIsNoTtyDeviceIsLeftOut) {
    device("platform/other", "x");
    tty("platform/other", "ttyO1", "ttyO1", "misc"); // a device of another subsystem
    fs::create_directories(sys() / "devices" / "platform" / "bare" / "tty" / "ttyB0");
    fs::create_symlink("../../devices/platform/bare/tty/ttyB0", sys() / "class/tty/ttyB0");
    fs::create_symlink("../../devices/nowhere/ttyN0", sys() / "class/tty/ttyN0");
    node("ttyO1");
    node("ttyB0");
    EXPECT_TRUE(listed().empty());
}

// A tty folder without ttys lists none, whatever /dev holds; a system without one lists the
// nodes of /dev named as serial lines, in any case, links and folders left out.
TEST_F(FakeSystem, WithoutSysfsTheSerialNodesOfDevAreListed) {
    for (const char* name : {"ttyS0", "ttyUSB2", "ttyusb3", "TTYACM1", "ttyAMA0", "null", "tty0"})
        node(name);
    fs::create_directories(dev() / "ttyS7");
    fs::create_symlink("ttyS0", dev() / "ttyUSB5");
    EXPECT_TRUE(listed().empty());

    fs::remove_all(sys() / "class");
    EXPECT_EQ(names(listed()), (std::vector<std::string>{
                                   "TTYACM1=" + at("TTYACM1"),
                                   "ttyAMA0=" + at("ttyAMA0"),
                                   "ttyS0=" + at("ttyS0"),
                                   "ttyUSB2=" + at("ttyUSB2"),
                                   "ttyusb3=" + at("ttyusb3"),
                               }));
}

} // namespace
