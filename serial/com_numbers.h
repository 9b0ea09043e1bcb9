#pragma once

#include "serial/system_ports.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ht2207k::serial {

// How a COM number of the port list reaches a serial device of this machine.
//
// COMn is, in this order: the path in the environment variable HT2207K_COMn (pseudo-terminals
// and unusual adapters, which the system's port list does not show); otherwise the n-th port
// the system lists, USB adapters (ttyUSB, ttyACM) first, then the others, each group in natural
// number order. The system's active consoles are left out of that list, and a console named
// in HT2207K_COMn is refused (PortAccess::Console): it is never a sensor line. On Windows COMn
// is the port's own name.

// The COM numbers there are: 1 to 255, as on Windows.
constexpr int kMaxComNumber = 255;

// "COM3" (any case) gives 3; anything else (COM0, COM01, COM256, a path) is no COM name.
std::optional<int> comNumber(std::string_view port);

// Port names (ttyS1, ttyUSB0, ...) in the order COM numbers are given to them.
std::vector<std::string> inComOrder(std::vector<std::string> names);

// The devices of the listed ports in COM number order: COM1 is the first. The system's
// consoles are left out.
std::vector<std::string> locationsByComNumber(const std::vector<SystemPort>& listed);
// The devices of the listed ports left out as system consoles.
std::vector<std::string> consoleLocations(const std::vector<SystemPort>& listed);
// Whether the device is an active system console (always false on Windows).
bool isConsoleDevice(const std::string& device);

// The path HT2207K_COMn names; empty when it names none.
std::string environmentDevice(int number);
// The device COMn opens, given the listed devices in COM number order; empty when none.
std::string comDeviceAmong(int number, const std::vector<std::string>& listed);

// The device COMn opens, or an empty text when there is none. The system's list is read only
// when the environment names no device.
std::string comDevice(int number);
// The devices COM1 to COMcount open (empty where there is none), the system's list read once.
std::vector<std::string> comDevices(int count);

} // namespace ht2207k::serial
