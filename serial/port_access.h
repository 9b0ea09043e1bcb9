#pragma once

#include "serial/lock_problem.h"

#include <string>

namespace ht2207k::serial {

// What stands between this user and opening a device, as facts each program puts into its
// own words.
struct PortAccess {
    enum Kind { Usable, Missing, NoPermission, InUse, Console };
    Kind kind = Usable;
    std::string group;  // NoPermission: the group that owns the node; empty when it is not known
    std::string holder; // InUse: the program that holds the port's lock
    long holderPid = 0;
    LockProblem lock; // InUse: what holds the port's lock, a live holder or a file that is none
};
// Always Usable on Windows, which gives a COM port to one program at a time itself.
PortAccess portAccess(const std::string& device);

} // namespace ht2207k::serial
