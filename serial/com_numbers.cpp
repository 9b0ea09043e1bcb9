/*
 * Turns a COM number into the device path it opens, and tells which names count as COM names. The
 * system's ports lose their consoles, are sorted by name and reduced to locations, so that index
 * n-1 of the result belongs to COMn. comDeviceAmong picks from that list once the environment has
 * had its say; comDevice and comDevices read the system's list themselves and hand it over. On
 * Windows the number alone makes the name.
 */
#include "serial/com_numbers.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <map>
#include <string_view>

#ifndef _WIN32
#include "serial/system_console.h"
#endif

namespace ht2207k::serial {

namespace {

bool startsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

bool isUsbAdapter(const std::string& name) {
    return startsWith(name, "ttyUSB") || startsWith(name, "ttyACM");
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::size_t digitRunEnd(const std::string& s, std::size_t from) {
    while (from < s.size() && isDigit(s[from]))
        ++from;
    return from;
}

// "ttyS2" before "ttyS10": runs of digits compare by their value.
bool naturalLess(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (!isDigit(a[i]) || !isDigit(b[j])) {
            if (a[i] != b[j])
                return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
            ++i;
            ++j;
            continue;
        }
        const std::size_t ei = digitRunEnd(a, i), ej = digitRunEnd(b, j);
        // Leading zeros go, but the last digit stays, so "007" becomes "7" and "0" remains "0".
        while (i < ei - 1 && a[i] == '0')
            ++i;
        while (j < ej - 1 && b[j] == '0')
            ++j;
        const std::string_view va(a.data() + i, ei - i), vb(b.data() + j, ej - j);
        // Without leading zeros the longer run is the larger number: "2" against "10" is settled
        // by 1 < 2. Nothing is converted to an integer, so a long run cannot overflow.
        if (va.size() != vb.size())
            return va.size() < vb.size();
        if (const int c = va.compare(vb); c != 0)
            return c < 0;
        i = ei;
        j = ej;
    }
    // One name has run out, and it sorts first if the other goes on: "ttyS" before "ttyS1". Names
    // differing only in leading zeros compare equal here, and stable_sort keeps them as listed.
    return a.size() - i < b.size() - j;
}

} // namespace

std::optional<int> comNumber(std::string_view port) {
    if (port.size() < 4)
        return std::nullopt;
    // Clearing bit 0x20 turns a lower-case letter into its capital, so 'c' (0x63) matches 'C'
    // (0x43).
    const bool com = std::ranges::equal(port.substr(0, 3), std::string_view("COM"),
                                        [](char a, char b) { return (a & ~0x20) == b; });
    if (!com || !isDigit(port[3]) || port[3] == '0')
        return std::nullopt;
    int n = 0;
    const char* end = port.data() + port.size();
    const auto [ptr, ec] = std::from_chars(port.data() + 3, end, n);
    // from_chars stops at the first character that is no digit, so "COM3x" leaves ptr short of
    // end; a number too large for int sets ec.
    if (ec != std::errc{} || ptr != end || n < 1 || n > kMaxComNumber)
        return std::nullopt;
    return n;
}

std::vector<std::string> inComOrder(std::vector<std::string> names) {
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        // The group decides only between different groups: ttyS0, ttyUSB0, ttyACM0 become ttyACM0,
        // ttyUSB0, ttyS0.
        if (isUsbAdapter(a) != isUsbAdapter(b))
            return isUsbAdapter(a);
        return naturalLess(a, b);
    });
    return names;
}

bool isConsoleDevice(const std::string& device) {
#ifdef _WIN32
    (void)device;
    return false;
#else
    return !device.empty() && isSystemConsole(device);
#endif
}

std::vector<std::string> consoleLocations(const std::vector<SystemPort>& listed) {
    std::vector<std::string> consoles;
    for (const SystemPort& port : listed)
        if (isConsoleDevice(port.location))
            consoles.push_back(port.location);
    return consoles;
}

std::vector<std::string> locationsByComNumber(const std::vector<SystemPort>& listed) {
    const std::vector<std::string> consoles = consoleLocations(listed);
    std::vector<std::string> names;
    std::map<std::string, std::string> locations; // a name listed twice: its last device
    for (const SystemPort& port : listed) {
        // Consoles are dropped before the sort, so they use up no COM number.
        if (std::find(consoles.begin(), consoles.end(), port.location) != consoles.end())
            continue;
        names.push_back(port.name);
        locations[port.name] = port.location;
    }
    std::vector<std::string> ordered;
    for (const std::string& name : inComOrder(names))
        ordered.push_back(locations[name]);
    return ordered;
}

std::string environmentDevice(int number) {
    const char* path = std::getenv(("HT2207K_COM" + std::to_string(number)).c_str());
    // An unset variable and one set to nothing both give an empty path, which sends comDeviceAmong
    // on to the list.
    return path ? std::string(path) : std::string();
}

std::string comDeviceAmong(int number, const std::vector<std::string>& listed) {
    if (number < 1)
        return {};
#ifdef _WIN32
    (void)listed;
    return "COM" + std::to_string(number);
#else
    // A path from the environment does not shift the list: with HT2207K_COM1 set, COM2 is still
    // listed[1].
    if (std::string path = environmentDevice(number); !path.empty())
        return path;
    return std::size_t(number) <= listed.size() ? listed[std::size_t(number) - 1] : std::string();
#endif
}

std::string comDevice(int number) {
    const bool needsList = number >= 1 && environmentDevice(number).empty();
    return comDeviceAmong(number, needsList ? locationsByComNumber(listSystemPorts())
                                            : std::vector<std::string>());
}

std::vector<std::string> comDevices(int count) {
    // The system's list is read once for all entries: reading it takes milliseconds.
    const std::vector<std::string> listed = locationsByComNumber(listSystemPorts());
    std::vector<std::string> devices;
    for (int number = 1; number <= count; ++number)
        devices.push_back(comDeviceAmong(number, listed));
    return devices;
}

} // namespace ht2207k::serial
