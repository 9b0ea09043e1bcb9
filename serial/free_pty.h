#pragma once

namespace ht2207k::serial {

// A new pseudo-terminal master (posix_openpt with `flags`, granted and unlocked) whose slave
// no lock of a live program names. A program may still hold the lock of a pseudo-terminal
// that went away before it noticed, and the number can be handed out again at once; a line
// made on it would read as that program's. The masters passed over are closed. -1, with
// errno, when none could be made.
int openFreePty(int flags);

} // namespace ht2207k::serial
