#include "cli/commands.h"

#include "cli/exit_status.h"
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
        return "no device";
    const PortAccess access = portAccess(device);
    switch (access.kind) {
    case PortAccess::Usable:
        return device;
    case PortAccess::Missing:
        return device + ": missing";
    case PortAccess::Console:
        return device + ": the system console, refused (--force opens it)";
    case PortAccess::InUse:
        if (access.lock.code != LockProblem::InUse || access.lock.pid <= 0)
            return device + ": " + lockProblemText(access.lock);
        return device + ": in use by " + holderText(access.lock.program, access.lock.pid);
    case PortAccess::NoPermission:
        break;
    }
    if (access.group.empty())
        return device + ": no permission";
    return device + ": no permission (join the group " + access.group + ")";
}

} // namespace

int runPorts() {
    const std::vector<std::string> devices = comDevices(kListedPorts);
    std::string list;
    for (std::size_t i = 0; i < devices.size(); ++i)
        list += "COM" + std::to_string(i + 1) + "\t" + state(devices[i]) + "\n";
    for (const std::string& console : consoleLocations(listSystemPorts()))
        printError(console + " is left out: it is the system console");
    return writeOut(list) ? kExitDone : kExitOutputLost;
}

} // namespace ht2207k::cli
