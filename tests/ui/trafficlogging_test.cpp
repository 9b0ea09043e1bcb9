// The traffic log behind the console: the RX line of each block carries what the window shows
// once the reply handler has decoded it as a read, and nothing for any other block.

#include "fake_link.h"
#include "fake_view.h"
#include "serial/loggedlink.h"
#include "serial/trafficlog.h"
#include "ui/consoledispatcher.h"
#include "ui/trafficlogging.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ht2207k::serial;
using namespace ht2207k::core;

namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes kReadReply{0x01, 0x03, 0x0A, 0x09, 0xC4, 0x17, 0x70, 0x00,
                       0x0A, 0xFF, 0xF6, 0x25, 0x80, 0xF4, 0x66};

// The console as the program wires it with --log, on the fake window and line.
struct LoggedConsole : ::testing::Test {
    QTemporaryDir dir;
    QString path = dir.filePath("traffic.csv");
    TrafficLog log;
    FakeView view;
    FakeLink line;
    LoggedLink link{line, log};
    ConsoleDispatcher console{view, link};

    void SetUp() override {
        QString error;
        ASSERT_TRUE(log.open(path, &error)) << error.toStdString();
        view.onPortSelected = [this] { console.onPortSelectedByConsole(); };
        view.onBaudSelected = [this] { console.onBaudSelectedByConsole(); };
        logRepliesAsShown(console, view, link);
        console.runStartup();
    }

    void reply(const Bytes& bytes, int event = SerialLink::kEvReceive) {
        line.event = event;
        line.deliver(bytes);
        console.onLinkNotified();
    }

    // The columns after the time of every line after the header, once all are on the disk.
    QStringList lines() {
        EXPECT_TRUE(log.waitWritten(std::chrono::seconds(10)));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QStringList out;
        for (const QString& l : QString::fromUtf8(file.readAll()).split('\n').mid(1))
            if (!l.isEmpty())
                out << l.section(',', 1);
        return out;
    }
};

} // namespace

TEST_F(LoggedConsole, AReadsReplyCarriesTheFiveValuesTheWindowShows) {
    console.onReadData();
    reply(kReadReply);
    EXPECT_EQ(lines(), (QStringList{
                           "TX,01 03 00 00 00 05 85 C9,,,,,",
                           "RX,01 03 0A 09 C4 17 70 00 0A FF F6 25 80 F4 66,25.00,60.00,0.10,"
                           "-0.10,9600",
                       }));
}

TEST_F(LoggedConsole, ARegisterTheReadLeftOutLogsTheTextTheWindowStillShows) {
    view[TextBox::txtStartID] = "2"; // the registers land in txtValue(2) to txtValue(4)
    view[TextBox::txtDataLength] = "3";
    view[txtValue(0)] = "21.50";
    console.onReadData();
    reply({0x01, 0x03, 0x06, 0x00, 0x0A, 0xFF, 0xF6, 0x25, 0x80, 0x00, 0x00});
    ASSERT_EQ(lines().size(), 2);
    EXPECT_EQ(lines()[1], "RX,01 03 06 00 0A FF F6 25 80 00 00,21.50,0,0.10,-0.10,9600");
}

TEST_F(LoggedConsole, BlocksNotDecodedAsAReadHaveEmptyValueColumns) {
    // A read answered by two bytes only: no byte count to decode.
    console.onReadData();
    reply({0x01, 0x03});
    // A parameter write's echo, and the address read's answer.
    view[txtValue(2)] = "1.5";
    console.onSetParameter(0);
    reply({0x01, 0x06, 0x0A, 0x00, 0x00, 0x96, 0x8A, 0x5C});
    console.onReadAddress();
    reply({0x07, 0x03, 0x02, 0x00, 0x07, 0x00, 0x00});

    const QStringList logged = lines();
    ASSERT_EQ(logged.size(), 6);
    EXPECT_EQ(logged[1], "RX,01 03,,,,,");
    EXPECT_TRUE(logged[2].startsWith("TX,01 06 0A 00 00 96")) << logged[2].toStdString();
    EXPECT_EQ(logged[3], "RX,01 06 0A 00 00 96 8A 5C,,,,,");
    EXPECT_TRUE(logged[4].startsWith("TX,FA 03")) << logged[4].toStdString();
    EXPECT_EQ(logged[5], "RX,07 03 02 00 07 00 00,,,,,");
    EXPECT_EQ(view[TextBox::txtStationID], "7"); // the window did its part as ever
}

TEST_F(LoggedConsole, ANotificationWithoutReceivedDataWritesNoLine) {
    console.onReadData();
    reply({0x01}, /*event=*/1001);
    EXPECT_EQ(lines(), QStringList{"TX,01 03 00 00 00 05 85 C9,,,,,"});
    EXPECT_EQ(view.captions[Label::lblErrCounter], "1");
}
