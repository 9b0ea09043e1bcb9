// The file of rows: what open() refuses, and why, as a value; and when something else moves,
// removes, replaces or truncates it between two rows, where the next rows go and what every
// file then holds.

#include "serial/row_file.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using ht2207k::serial::FileEnds;
using ht2207k::serial::FileError;
using ht2207k::serial::RowFile;

const std::string kHeader = "time,value";

std::string contentOf(const fs::path& path) {
    if (!fs::exists(path))
        return "(none)";
    if (!fs::is_regular_file(path))
        return "(not a regular file)"; // a FIFO is not opened: that would wait for a writer
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return in ? text.str() : std::string("(none)");
}

void put(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

struct Change {
    const char* name;
    std::function<void(const fs::path& file, const fs::path& moved)> apply;
    std::string atPath; // what the path holds after rows "b" and "c"
    std::string moved;  // what the moved-away name holds then
};

void PrintTo(const Change& change, std::ostream* out) {
    *out << change.name;
}

class RowFileChanged : public testing::TestWithParam<Change> {};

TEST_P(RowFileChanged, TheNextRowsGoWhereTheyBelong) {
    const Change& change = GetParam();
    TestFolder folder("row-file");
    ASSERT_TRUE(folder.made());
    const fs::path file = folder.path() / "rows.csv";
    const fs::path moved = folder.path() / "rows.csv.1";

    RowFile rows;
    ASSERT_EQ(rows.open(file.string(), [](const FileEnds& e) { return e.firstLine == kHeader; }),
              FileError{});
    rows.setHeader(kHeader);
    ASSERT_TRUE(rows.append("a"));
    change.apply(file, moved);
    ASSERT_TRUE(rows.append("b"));
    ASSERT_TRUE(rows.append("c"));
    rows.close();

    EXPECT_EQ(contentOf(file), change.atPath);
    EXPECT_EQ(contentOf(moved), change.moved);
}

const std::string kStart = kHeader + "\na\n";

INSTANTIATE_TEST_SUITE_P(
    Rotations, RowFileChanged,
    testing::Values(
        // logrotate's create: the next row starts the new file.
        Change{"RenamedAndCreated",
               [](const fs::path& f, const fs::path& m) {
                   fs::rename(f, m);
                   put(f, "");
               },
               kHeader + "\nb\nc\n", kStart},
        // nocreate, or a hand's mv: one more row into the renamed file, then a new one.
        Change{"RenamedOnly", [](const fs::path& f, const fs::path& m) { fs::rename(f, m); },
               kHeader + "\nc\n", kStart + "b\n"},
        // Removed: nothing would ever read a row written to it.
        Change{"Removed", [](const fs::path& f, const fs::path&) { fs::remove(f); },
               kHeader + "\nb\nc\n", "(none)"},
        // Another program's file in its place is left alone; the rows go on into ours.
        Change{"ReplacedByAForeignFile",
               [](const fs::path& f, const fs::path& m) {
                   fs::rename(f, m);
                   put(f, "someone else's\n");
               },
               "someone else's\n", kStart + "b\nc\n"},
        Change{"ReplacedByAFifo",
               [](const fs::path& f, const fs::path& m) {
                   fs::rename(f, m);
                   ASSERT_EQ(mkfifo(f.c_str(), 0600), 0);
               },
               "(not a regular file)", kStart + "b\nc\n"},
        // copytruncate, or truncate -s 0: the header again.
        Change{"TruncatedToNothing",
               [](const fs::path& f, const fs::path&) { fs::resize_file(f, 0); },
               kHeader + "\nb\nc\n", "(none)"},
        // Cut inside a line: the rows start on a line of their own.
        Change{"CutInsideALine",
               [](const fs::path& f, const fs::path&) { fs::resize_file(f, kHeader.size() + 2); },
               kHeader + "\na\nb\nc\n", "(none)"}),
    [](const testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });

// What open() finds at the name, and the refusal it gives; the name is left as it was.
struct Refusal {
    const char* name;
    std::function<fs::path(const fs::path& folder)> make; // the path to open
    FileError expected;
};

void PrintTo(const Refusal& refusal, std::ostream* out) {
    *out << refusal.name;
}

class RowFileOpen : public testing::TestWithParam<Refusal> {};

bool present(const fs::path& path) {
    struct stat node {};
    return ::lstat(path.c_str(), &node) == 0;
}

TEST_P(RowFileOpen, SaysWhyAsAKindAndACause) {
    const Refusal& refusal = GetParam();
    TestFolder folder("row-file-open");
    ASSERT_TRUE(folder.made());
    const fs::path path = refusal.make(folder.path());
    ASSERT_FALSE(path.empty());
    const bool existed = present(path);
    const std::string before = existed ? contentOf(path) : "";

    RowFile rows;
    EXPECT_EQ(rows.open(path.string(), [](const FileEnds& e) { return e.firstLine == kHeader; }),
              refusal.expected);
    EXPECT_EQ(rows.isOpen(), refusal.expected.ok());
    rows.close();
    EXPECT_EQ(present(path), existed || refusal.expected.ok());
    if (existed) {
        EXPECT_EQ(contentOf(path), before);
    }
}

fs::path madeSocket(const fs::path& folder) {
    const fs::path path = folder / "socket";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.string().size() >= sizeof address.sun_path)
        return {};
    std::strcpy(address.sun_path, path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound =
        fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd); // the node stays behind
    return bound ? path : fs::path();
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RowFileOpen,
    testing::Values(
        Refusal{"ANewFile", [](const fs::path& d) { return d / "rows.csv"; }, FileError{}},
        Refusal{"AFileOfOurs",
                [](const fs::path& d) {
                    put(d / "rows.csv", kHeader + "\na\n");
                    return d / "rows.csv";
                },
                FileError{}},
        Refusal{"AFileOfSomethingElse",
                [](const fs::path& d) {
                    put(d / "rows.csv", "name,value\nx,1\n");
                    return d / "rows.csv";
                },
                FileError{FileError::Foreign, FileError::Other, 0}},
        Refusal{"ADirectory", [](const fs::path& d) { return d; },
                FileError{FileError::NotRegular, FileError::Directory, 0}},
        Refusal{"AFifo",
                [](const fs::path& d) {
                    return mkfifo((d / "fifo").c_str(), 0600) == 0 ? d / "fifo" : fs::path();
                },
                FileError{FileError::NotRegular, FileError::Fifo, 0}},
        // Looked at, never opened.
        Refusal{"ACharacterDevice", [](const fs::path&) { return fs::path("/dev/null"); },
                FileError{FileError::NotRegular, FileError::CharDevice, 0}},
        Refusal{"ASocket", madeSocket, FileError{FileError::NotRegular, FileError::Socket, 0}},
        Refusal{"ASymlinkToNothing",
                [](const fs::path& d) {
                    fs::create_symlink(d / "nowhere" / "rows.csv", d / "dangling");
                    return d / "dangling";
                },
                FileError{FileError::NotRegular, FileError::DanglingSymlink, 0}},
        Refusal{"ASymlinkToADirectory",
                [](const fs::path& d) {
                    fs::create_directory(d / "folder");
                    fs::create_directory_symlink(d / "folder", d / "link");
                    return d / "link";
                },
                FileError{FileError::NotRegular, FileError::Directory, 0}},
        Refusal{"AMissingFolder", [](const fs::path& d) { return d / "missing" / "rows.csv"; },
                FileError{FileError::Open, FileError::Other, ENOENT}},
        Refusal{"ANameTooLong",
                [](const fs::path& d) { return d / (std::string(300, 'x') + ".csv"); },
                FileError{FileError::Open, FileError::Other, ENAMETOOLONG}}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

} // namespace
