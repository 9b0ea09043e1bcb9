#pragma once

#include <cstddef>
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

// Why a file cannot take rows, as facts: each program puts them into its own words.
struct FileError {
    enum Kind {
        Ok,
        NotRegular, // the name is no regular file: `node` says what it is
        Foreign,    // a regular file that holds something else
        Open,       // open() refused it: `error`
    };
    // What the name is, for NotRegular.
    enum Node {
        Other, // none of these, or what it is could not be told
        Directory,
        Fifo,
        CharDevice, // a terminal or another device
        BlockDevice,
        Socket,
        DanglingSymlink, // a symlink to nothing, which an open would make a file at
    };

    Kind kind = Ok;
    Node node = Other;
    int error = 0; // errno, for Open

    bool ok() const { return kind == Ok; }
    bool operator==(const FileError&) const = default;
};

// A file that takes whole rows at its end, for the traffic log and ht2207k-cli's -o. Only a
// regular file is written, or a new one created: a device, a FIFO, a directory or a terminal
// is refused before anything is written, and a symlink is followed only to a regular file.
// The rows handed over together go out in one write() on an O_APPEND descriptor, with no
// buffer of its own, so a full disk holds nothing back in memory; a row that only partly
// reached the file is cut off again, so every line of the file stays whole.
//
// The file is followed through log rotation: before each write the path is looked at (one
// stat, which also tells where the file ends, so nothing is sought). A file renamed or removed
// is left for the one at the path, made anew when missing, which starts with the header; a
// file cut back to nothing (copytruncate) gets the header again. A file at the path that
// open() would refuse is not written: the rows go on into the file already open, until the
// path names one of ours again, or are lost once that file was removed.
class RowFile {
public:
    RowFile() = default;
    ~RowFile();
    RowFile(const RowFile&) = delete;
    RowFile& operator=(const RowFile&) = delete;

    // Opens `path`, creating it when missing. `isOurs` judges a file that is not empty, here
    // and after a rotation; one it refuses (Foreign) is left as it is.
    FileError open(const std::string& path, const std::function<bool(const FileEnds&)>& isOurs);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    const FileEnds& ends() const { return m_ends; }

    // The line each file of these rows starts with (a CSV header), set after open(). It goes
    // in with the first row that reaches an empty file: this one, the one that takes its
    // place after a rotation, or this one cut back to nothing.
    void setHeader(std::string header);
    // Writes the header alone into a file still empty; false, with errno, when the disk did
    // not take it: it then goes in with the next row.
    bool writeHeader(bool sync);

    // Appends the row and its newline in one write, the header first where it is due; with
    // `sync`, on to the disk as well. False when the row is not in the file; errno then holds
    // the cause.
    bool append(std::string_view row, bool sync = false);
    // Appends whole rows, each with its newline, in one write. The number of them now in the
    // file: all of them, or those before the first one the disk did not take, errno then
    // holding the cause.
    std::size_t appendRows(std::string_view rows, bool sync = false);

private:
    struct Opened;
    void adopt(Opened&& opened);
    bool follow();
    void cutShort(long long size);
    std::size_t put(std::string_view rows, bool sync);

    int m_fd = -1;
    FileEnds m_ends;
    std::string m_path;
    std::function<bool(const FileEnds&)> m_isOurs;
    std::string m_header;
    bool m_headerDue = false;
    bool m_needsNewline = false; // the file ended inside a line
    unsigned long long m_device = 0, m_inode = 0;
    long long m_end = 0;     // where the file ended after our last write
    long long m_lastPut = 0; // the bytes of our last write
    std::string m_carried;   // rows of ours found where the header belongs, written again
    bool m_pathGone = false; // no file at the path at the last append
};

} // namespace ht2207k::serial
