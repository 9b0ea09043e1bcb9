/*
 * Looks up a serial device's latency timer and driver by reading the sysfs folder of its tty. The
 * device path is reduced to a tty name in two ways, and the first one with a readable timer wins;
 * if neither has one, the default result is returned.
 */
#include "serial/usb_latency.h"

#ifndef _WIN32
#include <cstdlib>
#include <fstream>
#include <unistd.h>
#endif

namespace ht2207k::serial {

#ifdef _WIN32

UsbLatency usbLatency(const std::string&, const std::string&) {
    return {};
}

#else

namespace {

std::string lastPart(const std::string& path) {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept.
    return path.substr(path.rfind('/') + 1);
}

std::string resolved(const std::string& path) {
    // With a null buffer realpath allocates the result, which must be freed here.
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return path;
    std::string out(real);
    std::free(real);
    return out;
}

std::string linkedName(const std::string& link) {
    char target[4096];
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    return n > 0 ? lastPart(std::string(target, std::size_t(n))) : std::string();
}

} // namespace

UsbLatency usbLatency(const std::string& device, const std::string& sys) {
    // The node the device resolves to first (/dev/serial/by-id/... names ttyUSB0), then the
    // name as given.
    for (const std::string& name : {lastPart(resolved(device)), lastPart(device)}) {
        const std::string folder = sys + "/class/tty/" + name + "/device";
        std::ifstream in(folder + "/latency_timer");
        int ms = 0;
        if (name.empty() || !(in >> ms))
            continue;
        return {true, ms, name, linkedName(folder + "/driver")};
    }
    return {};
}

#endif

} // namespace ht2207k::serial
