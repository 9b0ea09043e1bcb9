#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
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

// Reads an opened file to its end, handing each chunk to `take`, and closes it: 0, or the
// errno of the read that failed.
int readToEnd(int fd, const std::function<void(std::string_view)>& take);

// The whole of a small regular file (a record, a log to draw once): `error` and `cause` as
// openInput gives them, or Unreadable when a read fails.
struct WholeFile {
    std::string content;
    InputError error = InputError::None;
    int cause = 0;
    mode_t type = 0;
    std::int64_t modified = 0; // its modification time, as modifiedMillis gives it
};

WholeFile readWholeFile(const std::string& path);

} // namespace ht2207k::trend
