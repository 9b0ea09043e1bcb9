// The traffic log's writer thread: every line reaches the file in order, the last ones too when
// the writer goes, and a disk that stalls costs the window a bounded wait per line and a
// bounded queue, with the lines it could not keep counted on stderr.

#include "serial/trafficlogwriter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace ht2207k::serial;

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::seconds kWriteWait{10}; // a bound, not a pace

QByteArray numbered(int n, int width = 0) {
    QByteArray line = "line " + QByteArray::number(n);
    if (width > line.size())
        line.append(QByteArray(width - line.size(), 'x'));
    return line;
}

QList<QByteArray> linesIn(const QByteArray& text) {
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Each line with its line end, straight to the file.
TrafficLogWriter::Write toFile(QFile& file) {
    return [&file](const QByteArray& line) {
        file.write(line + '\n');
        file.flush();
    };
}

int numberOf(const QByteArray& line) {
    return line.mid(5).split('x').first().toInt();
}

struct WriterFile : ::testing::Test {
    QTemporaryDir dir;
    QFile file{dir.filePath("traffic.csv")};

    void SetUp() override { ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append)); }
    QList<QByteArray> lines() {
        QFile read(file.fileName());
        EXPECT_TRUE(read.open(QIODevice::ReadOnly));
        return linesIn(read.readAll());
    }
};

} // namespace

TEST_F(WriterFile, EveryLineReachesTheFileInTheOrderWritten) {
    TrafficLogWriter writer(file.fileName(), toFile(file));
    constexpr int kLines = 3000; // most of the queue, at once
    for (int n = 0; n < kLines; ++n)
        writer.append(numbered(n));
    ASSERT_TRUE(writer.waitWritten(kWriteWait));
    const QList<QByteArray> got = lines();
    ASSERT_EQ(got.size(), kLines);
    for (int n = 0; n < kLines; ++n)
        ASSERT_EQ(got[n], numbered(n));
}

TEST_F(WriterFile, TheLinesStillQueuedAreWrittenWhenTheWriterGoes) {
    {
        TrafficLogWriter writer(file.fileName(), toFile(file));
        for (int n = 0; n < 200; ++n)
            writer.append(numbered(n));
    }
    const QList<QByteArray> got = lines();
    ASSERT_EQ(got.size(), 200);
    EXPECT_EQ(got.back(), numbered(199));
}

// A pipe nobody reads stands for a disk that stalls: the writer's write blocks once the
// pipe's buffer is full, the queue fills up, and every further line is left out after a
// bounded wait instead of holding up the caller or piling up.
TEST(TrafficLogWriter, AStalledDiskCostsEachLineABoundedWaitAndTheLinesLeftOutAreCounted) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("stalled");
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const int reader = open(fifo.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    auto file = std::make_unique<QFile>(fifo);
    ASSERT_TRUE(file->open(QIODevice::WriteOnly));

    constexpr int kLines = 20;
    constexpr int kWidth = 30000; // two lines and a bit fill the pipe's 64 KiB
    testing::internal::CaptureStderr();
    auto writer = std::make_unique<TrafficLogWriter>(fifo, toFile(*file), 4);
    Clock::duration longest{};
    for (int n = 0; n < kLines; ++n) {
        const Clock::time_point before = Clock::now();
        writer->append(numbered(n, kWidth));
        longest = std::max(longest, Clock::now() - before);
    }
    // The wait is kRoomWait (50 ms); the bound leaves room for a busy machine.
    EXPECT_LT(longest, std::chrono::seconds(1));

    // The disk comes back: everything the writer kept arrives, in order.
    QByteArray received;
    std::thread drain([&] {
        for (;;) {
            pollfd p{reader, POLLIN, 0};
            if (poll(&p, 1, 10000) <= 0)
                return;
            char buffer[65536];
            const ssize_t n = read(reader, buffer, sizeof buffer);
            if (n <= 0)
                return; // the writer has closed its end
            received.append(buffer, n);
        }
    });
    EXPECT_TRUE(writer->waitWritten(kWriteWait));
    writer.reset();
    file.reset();
    drain.join();
    close(reader);
    const std::string errors = testing::internal::GetCapturedStderr();

    const QList<QByteArray> got = linesIn(received);
    ASSERT_FALSE(got.isEmpty());
    ASSERT_LT(got.size(), kLines); // the pipe, the line in hand and the queue hold fewer
    for (qsizetype i = 1; i < got.size(); ++i)
        EXPECT_LT(numberOf(got[i - 1]), numberOf(got[i]));
    EXPECT_NE(errors.find("fell behind the disk and left out " +
                          std::to_string(kLines - got.size()) + " line(s)"),
              std::string::npos)
        << errors;
}
