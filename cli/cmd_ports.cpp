#include "cli/commands.h"

#include "cli/exit_status.h"
#include "cli/port_lock_text.h"
#include "cli/session.h"
#include "outputs/standard_output.h"
#include "serial/comport.h"

#include <string>

namespace ht2207k::cli {

using namespace line;
using namespace outputs;

using namespace serial;

namespace {

constexpr int kListedPorts = 25; // as many as the window's port list

std::string state(const QString& device) {
    if (device.isEmpty())
        return "no device";
    const PortAccess access = portAccess(device);
    switch (access.kind) {
    case PortAccess::Usable:
        return device.toStdString();
    case PortAccess::Missing:
        return device.toStdString() + ": missing";
    case PortAccess::Console:
        return device.toStdString() + ": the system console, refused (--force opens it)";
    case PortAccess::InUse:
        if (access.lock.code != LockProblem::InUse || access.lock.pid <= 0)
            return device.toStdString() + ": " + lockProblemText(access.lock);
        return device.toStdString() + ": in use by " +
               holderText(access.lock.program, access.lock.pid);
    case PortAccess::NoPermission:
        break;
    }
    if (access.group.isEmpty())
        return device.toStdString() + ": no permission";
    return device.toStdString() + ": no permission (join the group " + access.group.toStdString() +
           ")";
}

} // namespace

int runPorts() {
    const QStringList devices = comPortDevices(kListedPorts);
    std::string list;
    for (int i = 0; i < devices.size(); ++i)
        list += "COM" + std::to_string(i + 1) + "\t" + state(devices[i]) + "\n";
    for (const QString& console : consolesAmong(systemPorts()))
        printError(console.toStdString() + " is left out: it is the system console");
    return writeOut(list) ? kExitDone : kExitOutputLost;
}

} // namespace ht2207k::cli
