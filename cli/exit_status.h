#pragma once

// ht2207k-cli's exit statuses; scripts rely on them.
enum ExitStatus {
    kExitDone = 0,
    kExitUsage = 2,      // bad usage or value; nothing was sent
    kExitPort = 3,       // the port cannot be opened
    kExitNoReply = 4,    // no valid reply after the retries (or no sensor found)
    kExitNotApplied = 5, // a write was answered but reading back does not show it
};
