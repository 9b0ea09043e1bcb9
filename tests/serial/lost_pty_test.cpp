// Where a lost line's path leads, and when a pseudo-terminal behind it is the lost one: links
// in a folder of the test's own, to terminal numbers that need not exist.

#include "serial/lost_pty.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using ht2207k::serial::isLostPty;
using ht2207k::serial::ptyTrail;

TEST(LostPty, TheSameLinkToTheSameNumberIsTheLostTerminalAndALinkMadeAnewIsNot) {
    TestFolder folder{"ht2207k-lost-pty"};
    ASSERT_TRUE(folder.made());
    const fs::path link = folder.path() / "com1";
    const fs::path chained = folder.path() / "chained";
    fs::create_symlink("/dev/pts/4711", link);
    fs::create_symlink("com1", chained); // relative, through the first link
    const auto lost = ptyTrail(link.string());
    EXPECT_EQ(lost.pty, "/dev/pts/4711");
    EXPECT_TRUE(isLostPty(lost, ptyTrail(link.string())));
    EXPECT_EQ(ptyTrail(chained.string()).pty, "/dev/pts/4711");

    // A simulator started again makes its link anew, with the same number or another.
    fs::remove(link);
    fs::create_symlink("/dev/pts/4711", link);
    EXPECT_FALSE(isLostPty(lost, ptyTrail(link.string())));
    const auto renewed = ptyTrail(link.string());
    fs::remove(link);
    fs::create_symlink("/dev/pts/4712", link);
    EXPECT_FALSE(isLostPty(renewed, ptyTrail(link.string())));
}

TEST(LostPty, ATerminalNamedByItselfIsLostForGoodAndOtherDevicesNever) {
    const struct Case {
        const char* path;
        bool lost;
    } cases[] = {
        {"/dev/pts/7", true},        // its number is all it has
        {"/dev/../dev/pts/7", true}, // the same, written otherwise
        {"/dev/ttyUSB0", false},     // an adapter plugged in again is the adapter
        {"/dev/pts", false},
    };
    for (const Case& c : cases) {
        const auto trail = ptyTrail(c.path);
        EXPECT_EQ(isLostPty(trail, ptyTrail(c.path)), c.lost) << c.path;
    }
    EXPECT_FALSE(isLostPty(ptyTrail("/dev/pts/7"), ptyTrail("/dev/pts/8")));
}

} // namespace
