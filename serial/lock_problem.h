#pragma once

#include <string>

namespace ht2207k::serial {

// What stands between a program and a port's lock file, as facts: each program puts them into
// its own words. Plain, so that the window's Qt code can carry it on every system.
struct LockProblem {
    enum Code {
        None,       // the port is free (a lock left by a process that is gone is no obstacle)
        InUse,      // a live process holds it: pid (0 while its lock is being written), program
        OtherHost,  // written on `host`, which alone can tell whether its process lives
        DeadHolder, // left by a process that is gone, and this user may not remove it
        NotALock,   // the lock's name is taken by what is no plain lock file: `kind`
        FolderUnwritable, // the lock folder (`file`) cannot take a lock file: `error`
        CannotLock,       // the lock file could not be made for another reason: `error`
    };
    // What the file at the lock's name is, for NotALock.
    enum Kind {
        PlainFile,
        Fifo,
        Directory,
        Symlink,
        Device,
        Socket,
        TooBig,
        Unparsable,
        Unreadable
    };

    Code code = None;
    std::string file; // the lock file; the folder for FolderUnwritable
    long pid = 0;
    std::string program; // may be empty
    std::string host;    // OtherHost
    Kind kind = PlainFile;
    std::string target;         // Symlink: where it points, when that can be read
    bool targetMissing = false; // Symlink: it points at nothing
    int error = 0;              // errno: Unreadable, DeadHolder, FolderUnwritable, CannotLock

    bool ok() const { return code == None; }
    bool operator==(const LockProblem&) const = default;
};

// The largest lock file read; QLockFile's are well under it.
constexpr long long kMaxLockFileSize = 4096;

} // namespace ht2207k::serial
