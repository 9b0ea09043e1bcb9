#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace ht2207k::serial {

// The two ends of a file about to be appended to, each line without its BOM or CR.
struct FileEnds {
    bool empty = true;
    std::string firstLine; // up to the first newline, within the first 4 KiB
    std::string lastLine;  // the last line that holds anything, within the last 4 KiB
    bool endsWithNewline = true;
};

// A file that takes whole rows at its end, for the traffic log and ht2207k-cli's -o. Only a
// regular file is written, or a new one created: a device, a FIFO, a directory or a terminal
// is refused before anything is written, and a symlink is followed only to a regular file.
// Each row goes out in one write() on an O_APPEND descriptor, with no buffer of its own, so a
// full disk holds nothing back in memory; a row that only partly reached the file is cut off
// again, so every line of the file stays whole.
class RowFile {
public:
    RowFile() = default;
    ~RowFile();
    RowFile(const RowFile&) = delete;
    RowFile& operator=(const RowFile&) = delete;

    // Opens `path`, creating it when missing. `isOurs` judges a file that is not empty; one it
    // refuses is left as it is. Empty on success, else the cause; `foreign` tells whether the
    // cause is the file's content.
    std::string open(const std::string& path, const std::function<bool(const FileEnds&)>& isOurs,
                     bool* foreign = nullptr);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    const FileEnds& ends() const { return m_ends; }

    // Written before the next row that reaches the file (a CSV header), once.
    void setPendingHead(std::string head) { m_head = std::move(head); }
    bool headPending() const { return !m_head.empty(); }

    // Appends the row and its newline in one write, the pending head first; with `sync`, on
    // to the disk as well. False when the row is not in the file; errno then holds the cause.
    bool append(std::string_view row, bool sync = false);

private:
    int m_fd = -1;
    FileEnds m_ends;
    std::string m_head;
    bool m_needsNewline = false; // the file ended inside a line
};

// Why `path` cannot be a file of rows, from what it is now ("a FIFO", "a directory"); empty
// when it is a regular file, or missing.
std::string nonRegularKind(const std::string& path);

} // namespace ht2207k::serial
