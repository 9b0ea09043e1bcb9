/*
 * Lists the devices behind the COM numbers, one line each with the number, a tab and whether the
 * device can be used. runPorts() builds the list from state(), which puts the result of
 * portAccess() into words, and writes it in one call.
 */
#include "cli/commands.h"

#include "cli/exit_status.h"
#include "cli/message_text.h"
#include "cli/port_lock_text.h"
#include "cli/session.h"
#include "outputs/standard_output.h"
#include "serial/com_numbers.h"
#include "serial/port_access.h"

#include <string>

namespace ht2207k::cli {

using namespace line;
using namespace outputs;

using namespace serial;

namespace {

constexpr int kListedPorts = 25; // as many as the window's port list

std::string state(const std::string& device) {
    if (device.empty())
        return said("no device");
    const PortAccess access = portAccess(device);
    switch (access.kind) {
    case PortAccess::Usable:
        return device;
    case PortAccess::Missing:
        return said("{1}: missing", {device});
    case PortAccess::Console:
        return said("{1}: the system console, refused (--force opens it)", {device});
    case PortAccess::InUse:
        // A holder can be named only with a positive process id; otherwise the lock problem itself
        // is told.
        if (access.lock.code != LockProblem::InUse || access.lock.pid <= 0)
            return said("{1}: {2}", {device, lockProblemText(access.lock)});
        return said("{1}: in use by {2}",
                    {device, holderText(access.lock.program, access.lock.pid)});
    case PortAccess::NoPermission:
        break;
    }
    // Reached only for NoPermission, the one case that leaves the switch without returning.
    if (access.group.empty())
        return said("{1}: no permission", {device});
    return said("{1}: no permission (join the group {2})", {device, access.group});
}

} // namespace

int runPorts() {
    const std::vector<std::string> devices = comDevices(kListedPorts);
    std::string list;
    // The number is the position plus one, so a number without a device must keep its empty entry:
    // index 4 is COM5.
    for (std::size_t i = 0; i < devices.size(); ++i)
        list += "COM" + std::to_string(i + 1) + "\t" + state(devices[i]) + "\n";
    for (const std::string& console : consoleLocations(listSystemPorts()))
        printError(said("{1} is left out: it is the system console", {console}));
    return writeOut(list) ? kExitDone : kExitOutputLost;
}

} // namespace ht2207k::cli
