#pragma once

namespace ht2207k::cli {

// ht2207k-cli's exit statuses; scripts rely on them.
enum ExitStatus {
    kExitDone = 0,
    kExitOutputLost = 1, // output lost: standard output, or watch -o's file, missed some of it
    kExitUsage = 2,      // bad usage or value; nothing was sent
    kExitPort = 3,       // the port cannot be opened
    kExitNoReply = 4,    // no valid reply after the retries (or no sensor found)
    kExitNotApplied = 5, // a write was answered but reading back does not show it
    kExitFindings = 6,   // diag: the line answered, with something wrong with it
};

} // namespace ht2207k::cli
