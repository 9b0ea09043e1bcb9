#pragma once

#include <cstdint>
#include <string>

namespace ht2207k::cli {

// A small file the user names (the config file, the MQTT password file, the CA file), read
// whole. It is opened without blocking and only when it is a regular file of at most `limit`
// bytes: a FIFO, a device or a directory named by mistake is refused, never waited on or read
// for ever.
struct SmallFileError {
    enum Code { None, Missing, Unreadable, NotRegular, TooLarge } code = None;
    int cause = 0;            // errno for Missing and Unreadable, the file type (S_IFMT) else
    std::uintmax_t limit = 0; // TooLarge: the most it may hold
};

struct SmallFile {
    std::string text;
    SmallFileError error;
    bool ok() const { return error.code == SmallFileError::None; }
};

SmallFile readSmallFile(const std::string& path, std::uintmax_t limit);

// The same checks for a file read a piece at a time: its descriptor, opened read-only without
// blocking, for the caller to close; -1 with the reason in `error`.
int openSmallFile(const std::string& path, std::uintmax_t limit, SmallFileError& error);

} // namespace ht2207k::cli
