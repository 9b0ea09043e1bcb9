#pragma once

#include "cli/small_file.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ht2207k::cli {

// The traffic logs diag --from-log reads, a line at a time: the window's --log file and
// monitor's -o files (csv and json). Each line gives a time, to the millisecond, and bytes
// that went out (a request) or came in.

struct LoggedBytes {
    long long timeMs = 0; // since the epoch
    bool request = false; // TX in the window's log, a request in monitor's
    std::vector<std::uint8_t> bytes;
};

struct DiagLogError {
    enum Code {
        None,
        File,     // not opened: `file` says why
        Empty,    // nothing in it
        NotALog,  // its first line is no log's header, nor a monitor json line
        BadLine,  // `line` is no line of that log: `what` names the field
        CutShort, // the file ends inside `line`
        TooLong,  // `line` is longer than any line of a log
        Unreadable,
        Stopped, // `stop` said so
    } code = None;
    SmallFileError file;
    long line = 0; // from 1
    enum Field { Shape, Time, Direction, Bytes } what = Shape;
    int cause = 0; // errno, for Unreadable
    bool ok() const { return code == None; }
};

// The largest log read: days of the fastest polling.
constexpr std::uintmax_t kMaxDiagLogBytes = 1024ull * 1024 * 1024;

// Hands every line's bytes to `each`, in the file's order; stops at the first fault, or when
// `stop`, asked between pieces of the file, says so.
DiagLogError readDiagLog(const std::string& path,
                         const std::function<void(const LoggedBytes&)>& each,
                         const std::function<bool()>& stop);

} // namespace ht2207k::cli
