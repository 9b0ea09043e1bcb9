#pragma once

#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace ht2207k::trend {

// Why a log cannot be read; the words are the program's.
enum class InputError {
    None,
    Missing,    // nothing at the path (yet)
    NotRegular, // a FIFO, a device, a directory: an open or a read of one may never end
    Unreadable, // `cause` says why
};

// A log file opened for reading. Opened without blocking, and kept only when it is a regular
// file, so a FIFO without a writer or a device never holds the program up.
struct InputFile {
    int fd = -1; // the caller's to close
    InputError error = InputError::None;
    int cause = 0;   // errno, for Unreadable
    mode_t type = 0; // the file type bits of what is there, for NotRegular
    dev_t device = 0;
    ino_t inode = 0;
};

InputFile openInput(const std::string& path);

// The file's modification time, in milliseconds since 1970.
std::int64_t modifiedMillis(const struct stat& st);

} // namespace ht2207k::trend
