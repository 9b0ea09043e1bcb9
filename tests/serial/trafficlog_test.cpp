// The traffic log's lines and its file: the spelling of each column, the header once per file,
// every line on disk as soon as it is written, and the link that feeds it.

#include "fake_link.h"
#include "serial/loggedlink.h"
#include "serial/trafficlog.h"
#include "serial/trafficlog_text.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

using namespace ht2207k::serial;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::chrono::seconds kWriteWait{10}; // a bound, not a pace
const QString kHeader = QString::fromLatin1(kTrafficLogHeader);
// Logged in the hex column as "01 03 00 00 00 05 85 C9", two upper-case digits a byte with single
// spaces. The expectations below spell that text out, so a change here has to be made there too.
const Bytes kRead{0x01, 0x03, 0x00, 0x00, 0x00, 0x05, 0x85, 0xC9};
// One text for each of the five columns behind the bytes. A line logged without values keeps those
// columns empty, which is why the expected texts for such lines end in five commas.
const ShownValues kValues{"25.00", "60.00", "0.10", "-0.10", "9600"};

// The same wall clock in every zone, 10:15:02.125, so the expected texts differ in the offset
// alone. The offset counts seconds east of UTC: 3600 gives +01:00.
QDateTime at(int offsetSeconds) {
    return QDateTime(QDate(2026, 12, 31), QTime(10, 15, 2, 125), QTimeZone(offsetSeconds));
}

// A file that ends in a line end splits into one empty piece too many: "a\nb\n" gives "a", "b" and
// "". Only that last piece is dropped, so a blank line before it would still be counted. A file
// that cannot be opened gives an empty list, which the size checks then report.
QStringList linesOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The text of every column after the time.
QString afterTime(const QString& line) {
    // Cuts at the first comma. The time holds none, so commas further on, even those inside a
    // quoted value, stay in the result.
    return line.section(QLatin1Char(','), 1);
}

// Each test gets a fixture, and so a folder, of its own. The order of the members matters: path is
// built from dir, and log, declared after dir, is destroyed before the folder is removed.
struct LogFile : ::testing::Test {
    QTemporaryDir dir;
    QString path = dir.filePath("traffic.csv");
    TrafficLog log;
    QString error;

    // Has to return void, since ASSERT_TRUE leaves the function without a value.
    void openLog() { ASSERT_TRUE(log.open(path, &error)) << error.toStdString(); }
    // The file's lines once every line written so far is on the disk.
    QStringList written(TrafficLog& which) {
        // The log writes its lines apart from the caller, so reading before this wait could miss
        // the latest ones. EXPECT rather than ASSERT, because this function returns a value.
        EXPECT_TRUE(which.waitWritten(kWriteWait));
        return linesOf(path);
    }
    QStringList written() { return written(log); }
};

} // namespace

TEST(TrafficLogLine, TimeIsLocalIso8601WithMillisecondsAndTheOffsetFromUtc) {
    // Offsets with half and quarter hours check the minutes as well: -(3 * 3600 + 30 * 60) is
    // -12600 s and reads -03:30. UTC itself is spelled +00:00, not Z.
    const struct {
        int offset;
        const char* text;
    } cases[] = {
        {3600, "2026-12-31T10:15:02.125+01:00"},
        {0, "2026-12-31T10:15:02.125+00:00"},
        {-(3 * 3600 + 30 * 60), "2026-12-31T10:15:02.125-03:30"},
        {5 * 3600 + 45 * 60, "2026-12-31T10:15:02.125+05:45"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(trafficLogTime(at(c.offset)).toStdString(), c.text) << c.offset;
    // The clock's own zone carries its offset too, never a bare time.
    EXPECT_TRUE(trafficLogTime(QDateTime::currentDateTime())
                    .contains(QRegularExpression(R"(\.\d{3}[+-]\d{2}:\d{2}$)")));
}

TEST(TrafficLogLine, ColumnsOfAFrameSentAndOfBlocksReceived) {
    EXPECT_EQ(trafficLogLine(at(3600), TrafficDirection::TX, kRead),
              "2026-12-31T10:15:02.125+01:00,TX,01 03 00 00 00 05 85 C9,,,,,");
    // The reply's data matches the values logged beside it: 09 C4 is 2500 for 25.00, FF F6 is -10
    // in two's complement for -0.10, and 25 80 is 9600. The line takes the values as the caller
    // gives them; other tests log the same kRead with different ones.
    const Bytes reply{0x01, 0x03, 0x0A, 0x09, 0xC4, 0x17, 0x70, 0x00,
                      0x0A, 0xFF, 0xF6, 0x25, 0x80, 0xF4, 0x66};
    EXPECT_EQ(afterTime(trafficLogLine(at(0), TrafficDirection::RX, reply, kValues)),
              "RX,01 03 0A 09 C4 17 70 00 0A FF F6 25 80 F4 66,25.00,60.00,0.10,-0.10,9600");
    // A block without a decode, and one of no bytes at all.
    EXPECT_EQ(afterTime(trafficLogLine(at(0), TrafficDirection::RX, Bytes{0x01, 0x83})),
              "RX,01 83,,,,,");
    // Six commas: one before the empty bytes column and five for the values.
    EXPECT_EQ(afterTime(trafficLogLine(at(0), TrafficDirection::RX, Bytes{})), "RX,,,,,,");
}

TEST(TrafficLogLine, AValueTextWithACommaOrAQuoteStaysInItsColumn) {
    // A comma, a quote and a line break each put the text in quotes, and a quote inside is
    // doubled. The empty text and the plain 9600 stay bare. The line break is kept as it is, so
    // such an entry covers two lines of the file.
    const ShownValues odd{"1,5", "say \"hi\"", "a\nb", "", "9600"};
    EXPECT_EQ(afterTime(trafficLogLine(at(0), TrafficDirection::RX, kRead, odd)),
              "RX,01 03 00 00 00 05 85 C9,\"1,5\",\"say \"\"hi\"\"\",\"a\nb\",,9600");
}

TEST_F(LogFile, ANewFileGetsTheHeaderAtOnceAndEachLineWhileTheLogIsOpen) {
    openLog();
    // Read without waiting for the writer: the header has to be in the file by the time open
    // returns.
    EXPECT_EQ(linesOf(path), QStringList{kHeader});
    log.write(at(3600), TrafficDirection::TX, kRead);
    // Read while the log is still open: nothing waits in a buffer once it is written.
    const QStringList lines = written();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1], "2026-12-31T10:15:02.125+01:00,TX,01 03 00 00 00 05 85 C9,,,,,");
}

TEST_F(LogFile, AnEarlierLogIsAppendedToWithoutASecondHeader) {
    openLog();
    log.write(at(0), TrafficDirection::TX, kRead);
    // A second log on the same file while the first is still open. It finds the header the first
    // one wrote and must not add another.
    TrafficLog again;
    ASSERT_TRUE(again.open(path, &error)) << error.toStdString();
    // Each log hands its lines over on its own, so nothing orders them between the two. Waiting
    // here puts the TX line in the file before the RX line is written, which lines[2] below relies
    // on.
    ASSERT_TRUE(log.waitWritten(kWriteWait));
    again.write(at(0), TrafficDirection::RX, kRead, kValues);
    const QStringList lines = written(again);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.count(kHeader), 1);
    EXPECT_TRUE(lines[2].endsWith(",RX,01 03 00 00 00 05 85 C9,25.00,60.00,0.10,-0.10,9600"));
}

TEST_F(LogFile, AFileThatCannotBeOpenedOrIsNoTrafficLogIsRefusedWithItsNameAndCause) {
    // A missing folder, a folder, and a file of other data that must stay as it is.
    EXPECT_FALSE(log.open(dir.filePath("missing/traffic.csv"), &error));
    EXPECT_TRUE(error.contains(dir.filePath("missing/traffic.csv"))) << error.toStdString();
    EXPECT_TRUE(error.contains("No such file")) << error.toStdString();

    TrafficLog folder;
    EXPECT_FALSE(folder.open(dir.path(), &error));
    EXPECT_TRUE(error.contains(dir.path())) << error.toStdString();

    QFile other(path);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("name,value\nx,1\n");
    // Closing flushes the text to the file, so that open below finds a first line to judge.
    other.close();
    TrafficLog foreign;
    EXPECT_FALSE(foreign.open(path, &error));
    EXPECT_TRUE(error.contains("not a traffic log")) << error.toStdString();
    // The refused file keeps its two lines: neither a header nor anything else was appended.
    EXPECT_EQ(linesOf(path), (QStringList{"name,value", "x,1"}));
}

TEST(TrafficLogText, EachRefusalHasTheWindowsWords) {
    const QString path = QStringLiteral("/var/log/traffic.csv");
    const QString cannot = path + QStringLiteral(": cannot open the traffic log: ");
    const QString notRegular = QStringLiteral(", not a regular file; give the name of a file");
    // The second field counts only for NotRegular and the third, an errno, only for Open; the
    // other cases pass Other and 0. An error left at its defaults gives an empty text. The
    // system's words come from strerror here too, so the test does not depend on their language.
    const struct {
        FileError error;
        QString text;
    } cases[] = {
        {{}, {}},
        {{FileError::Foreign, FileError::Other, 0},
         path + QStringLiteral(": not a traffic log (its first line is not the header \"") +
             kHeader + QStringLiteral("\"); give a new file or an earlier log")},
        {{FileError::Open, FileError::Other, ENOENT},
         cannot + QString::fromLocal8Bit(std::strerror(ENOENT))},
        {{FileError::NotRegular, FileError::Directory, 0},
         cannot + QStringLiteral("it is a directory") + notRegular},
        {{FileError::NotRegular, FileError::Fifo, 0},
         cannot + QStringLiteral("it is a FIFO") + notRegular},
        {{FileError::NotRegular, FileError::CharDevice, 0},
         cannot + QStringLiteral("it is a character device (a terminal or another device)") +
             notRegular},
        {{FileError::NotRegular, FileError::BlockDevice, 0},
         cannot + QStringLiteral("it is a block device") + notRegular},
        {{FileError::NotRegular, FileError::Socket, 0},
         cannot + QStringLiteral("it is a socket") + notRegular},
        {{FileError::NotRegular, FileError::DanglingSymlink, 0},
         cannot + QStringLiteral("it is a symlink to nothing") + notRegular},
        {{FileError::NotRegular, FileError::Other, 0},
         cannot + QStringLiteral("it is not a regular file") + notRegular},
    };
    for (const auto& c : cases)
        EXPECT_EQ(trafficLogOpenText(path, c.error).toStdString(), c.text.toStdString());
    EXPECT_EQ(trafficLogWriteText(path, ENOSPC).toStdString(),
              "ht2207k: cannot write the traffic log /var/log/traffic.csv: " +
                  std::string(std::strerror(ENOSPC)) + "; the log misses lines");
}

TEST_F(LogFile, AnEarlierLogSavedOnWindowsWithABomAndCrlfIsStillALog) {
    QFile earlier(path);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    // With the three BOM bytes in front and a CR before the line end, the first line is not byte
    // for byte the header, yet open must recognise it and add no second one.
    earlier.write("\xEF\xBB\xBF" + QByteArray(kTrafficLogHeader) + "\r\n");
    earlier.close();
    openLog();
    log.write(at(0), TrafficDirection::TX, kRead);
    const QStringList lines = written();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(",TX,01 03 00 00 00 05 85 C9,,,,,")) << lines[1].toStdString();
}

TEST_F(LogFile, OnlyARegularFileIsALogAndASymlinkIsFollowedOnlyToOne) {
    // Opening a FIFO only for writing normally blocks until a reader comes, and none does here, so
    // the refusal must not wait for one.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere/traffic.csv"), dir.filePath("dangling")));
    for (const QString& target :
         {QStringLiteral("/dev/null"), dir.filePath("fifo"), dir.filePath("dangling")}) {
        TrafficLog refused;
        EXPECT_FALSE(refused.open(target, &error)) << target.toStdString();
        EXPECT_TRUE(error.contains("not a regular file")) << error.toStdString();
    }
    // Creates the regular file first, so that the link made next leads to something.
    openLog();
    ASSERT_TRUE(QFile::link(path, dir.filePath("link")));
    TrafficLog throughLink;
    ASSERT_TRUE(throughLink.open(dir.filePath("link"), &error)) << error.toStdString();
    throughLink.write(at(0), TrafficDirection::TX, kRead);
    EXPECT_TRUE(throughLink.waitWritten(kWriteWait));
    // The header from openLog and the one line written through the link, which shows that the
    // link's target was appended to.
    EXPECT_EQ(linesOf(path).size(), 2);
}

TEST_F(LogFile, TheLinkLogsEachFrameSentAndEachBlockTakenWithTheValuesShown) {
    openLog();
    FakeLink line;
    {
        // The inner scope ends the link before the file is read: its destructor logs the block
        // still held.
        LoggedLink link(line, log);
        link.output(kRead);
        EXPECT_EQ(line.sent, std::vector<Bytes>{kRead}); // passed on unchanged
        line.deliver({0x01, 0x03, 0x0A});
        EXPECT_EQ(link.input(), (Bytes{0x01, 0x03, 0x0A}));
        ASSERT_NE(link.heldBlock(), nullptr);
        // The header and the TX line only. The block that input took reaches the log when
        // receivedShown brings its values.
        EXPECT_EQ(written().size(), 2); // held until the window has shown it
        link.receivedShown(kValues);
        EXPECT_EQ(link.heldBlock(), nullptr);

        // A block nobody reports goes in without values before the next frame, and the last
        // one when the link goes.
        line.deliver({0x01, 0x06});
        link.input();
        // The held block 01 06 has to be logged before this frame, so that the file keeps the
        // order of the line: RX at lines[3], TX at lines[4].
        link.output(kRead);
        line.deliver({0x07});
        link.input();
    }
    const QStringList lines = written();
    // The header, two frames sent and three blocks received.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(afterTime(lines[1]), "TX,01 03 00 00 00 05 85 C9,,,,,");
    EXPECT_EQ(afterTime(lines[2]), "RX,01 03 0A,25.00,60.00,0.10,-0.10,9600");
    EXPECT_EQ(afterTime(lines[3]), "RX,01 06,,,,,");
    EXPECT_EQ(afterTime(lines[4]), "TX,01 03 00 00 00 05 85 C9,,,,,");
    EXPECT_EQ(afterTime(lines[5]), "RX,07,,,,,");
}
