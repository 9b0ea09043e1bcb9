#include "serial/system_ports.h"

#ifndef _WIN32
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif
#endif

namespace ht2207k::serial {

#ifdef _WIN32

std::vector<SystemPort> listSystemPorts(const PortListSource&) {
    return {}; // COMn is the port's own name
}

#else

namespace {

bool startsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

std::string realPath(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return {};
    std::string out(resolved);
    std::free(resolved);
    return out;
}

bool exists(const std::string& path) {
    struct stat node {};
    return ::stat(path.c_str(), &node) == 0;
}

bool isFolder(const std::string& path) {
    struct stat node {};
    return ::stat(path.c_str(), &node) == 0 && S_ISDIR(node.st_mode);
}

std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir))
        if (entry->d_name[0] != '.')
            names.emplace_back(entry->d_name);
    ::closedir(dir);
    return names;
}

// A device of sysfs as the system's device manager takes one: below devices/ a folder with a
// uevent file, elsewhere any folder.
bool isDevice(const std::string& sys, const std::string& path) {
    const std::string devices = sys + "/devices";
    const bool below = path == devices || startsWith(path, devices + "/");
    return below ? exists(path + "/uevent") : isFolder(path);
}

std::string ueventValue(const std::string& device, const std::string& key) {
    std::ifstream in(device + "/uevent");
    for (std::string line; std::getline(in, line);)
        if (startsWith(line, key + "="))
            return line.substr(key.size() + 1);
    return {};
}

// The nearest folder above that is a device; empty when none is, up to the sysfs root.
std::string parentDevice(const std::string& sys, std::string path) {
    for (;;) {
        const std::size_t slash = path.rfind('/');
        if (slash == std::string::npos || slash == 0)
            return {};
        path.erase(slash);
        if (path.size() <= sys.size())
            return {};
        if (isDevice(sys, path))
            return path;
    }
}

// The last name of where the device's link points: its driver, its subsystem.
std::string linkedName(const std::string& device, const char* link) {
    char target[4096];
    const ssize_t n = ::readlink((device + "/" + link).c_str(), target, sizeof target - 1);
    if (n <= 0)
        return {};
    const std::string path(target, std::size_t(n));
    return path.substr(path.rfind('/') + 1);
}

bool allDigits(const std::string& s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// Lines without a parent device that are serial lines all the same: Bluetooth's rfcomm0 to
// rfcomm255, the tty0tty null modem's tnt*, the USB gadget's ttyGS*.
bool isParentlessLine(const std::string& name) {
    if (startsWith(name, "rfcomm")) {
        const std::string number = name.substr(6);
        return allDigits(number) && number.size() <= 3 && std::stoi(number) <= 255;
    }
    return startsWith(name, "tnt") || startsWith(name, "ttyGS");
}

// Whether a UART answers behind a port of the 8250 driver, as the kernel says to TIOCGSERIAL.
bool uartAnswers(const std::string& device) {
#ifdef __linux__
    const int fd = ::open(device.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    serial_struct info{};
    const bool known = ::ioctl(fd, TIOCGSERIAL, &info) != -1 && info.type != PORT_UNKNOWN;
    ::close(fd);
    return known;
#else
    (void)device;
    return false;
#endif
}

struct Tty {
    std::string path; // its folder below devices/
    std::string devpath;
};

// The ttys of sysfs's class folder, each once, in device path order.
std::vector<Tty> sysfsTtys(const std::string& sys) {
    std::vector<Tty> ttys;
    for (const std::string& name : entriesOf(sys + "/class/tty")) {
        const std::string path = realPath(sys + "/class/tty/" + name);
        if (path.empty() || !startsWith(path, sys + "/") || !isDevice(sys, path) ||
            linkedName(path, "subsystem") != "tty")
            continue;
        ttys.push_back({path, path.substr(sys.size())});
    }
    std::sort(ttys.begin(), ttys.end(),
              [](const Tty& a, const Tty& b) { return a.devpath < b.devpath; });
    ttys.erase(std::unique(ttys.begin(), ttys.end(),
                           [](const Tty& a, const Tty& b) { return a.path == b.path; }),
               ttys.end());
    return ttys;
}

std::string nodeOf(const std::string& dev, const std::string& devname) {
    if (devname.empty())
        return {};
    if (devname == "/dev" || startsWith(devname, "/dev/"))
        return dev + devname.substr(4);
    return dev + "/" + devname;
}

std::vector<SystemPort> fromSysfs(const PortListSource& source, const std::vector<Tty>& ttys) {
    std::vector<SystemPort> ports;
    for (const Tty& tty : ttys) {
        std::string name = tty.path.substr(tty.path.rfind('/') + 1);
        std::replace(name.begin(), name.end(), '!', '/');
        const std::string location = nodeOf(source.dev, ueventValue(tty.path, "DEVNAME"));
        const std::string parent = parentDevice(source.sys, tty.path);
        if (parent.empty()
                ? !isParentlessLine(name)
                : linkedName(parent, "driver") == "serial8250" &&
                      !(source.uartPresent ? source.uartPresent(location) : uartAnswers(location)))
            continue;
        ports.push_back({name, location});
    }
    return ports;
}

std::string lowered(std::string s) {
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Without sysfs: the nodes of /dev named as serial lines are, their names in any case.
std::vector<SystemPort> fromDevFolder(const std::string& dev) {
    static const char* const kPrefixes[] = {"ttyS",   "ttyO",   "ttyUSB", "ttyACM",
                                            "ttyGS",  "ttyMI",  "ttymxc", "ttyAMA",
                                            "ttyTHS", "rfcomm", "ircomm", "tnt"};
    std::vector<std::string> names;
    for (const std::string& name : entriesOf(dev)) {
        const std::string low = lowered(name);
        const bool serial = std::any_of(std::begin(kPrefixes), std::end(kPrefixes),
                                        [&](const char* p) { return startsWith(low, lowered(p)); });
        struct stat node {};
        if (serial && ::lstat((dev + "/" + name).c_str(), &node) == 0 && !S_ISDIR(node.st_mode) &&
            !S_ISLNK(node.st_mode))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string la = lowered(a), lb = lowered(b);
        return la != lb ? la < lb : a < b;
    });
    std::vector<SystemPort> ports;
    for (const std::string& name : names)
        ports.push_back({name, dev + "/" + name});
    return ports;
}

} // namespace

std::vector<SystemPort> listSystemPorts(const PortListSource& source) {
    // The ttys' folders are compared with the root as the links resolve.
    PortListSource resolved = source;
    resolved.sys = realPath(source.sys);
    if (!resolved.sys.empty()) {
        if (const std::vector<Tty> ttys = sysfsTtys(resolved.sys); !ttys.empty())
            return fromSysfs(resolved, ttys);
        // A class folder without ttys lists none; only a system without it falls back on /dev.
        if (::access((resolved.sys + "/class/tty").c_str(), R_OK | X_OK) == 0)
            return {};
    }
    return fromDevFolder(source.dev);
}

#endif

} // namespace ht2207k::serial
