// ht2207k-cli's words for what failed: each kind of each failure with the text a user reads.
// The programs' own tests read the same words where they come out; these say which kind
// gives which.

#include "cli/error_text.h"
#include "cli/line_text.h"
#include "cli/output_event_text.h"
#include "cli/port_lock_text.h"
#include "outputs/reading_format.h"

#include <gtest/gtest.h>
#include <mosquitto.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <netdb.h>
#include <string>
#include <vector>

namespace {

using namespace ht2207k::cli;
using namespace ht2207k::line;
using namespace ht2207k::outputs;
using ht2207k::serial::FileError;
using ht2207k::serial::LockProblem;

// Both texts are finished strings by the time a test sees the row: the calls into the text
// functions happen earlier, while the table is built, and a test only compares.
struct Worded {
    // Becomes the last part of the test's name, so it has to be unique in the table. The rows pass
    // string literals, which outlive the copies of the row that gtest keeps.
    const char* name;
    std::string text;     // as the program makes it
    std::string expected; // as the user reads it
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of Worded.
// Without it gtest would print the row as raw bytes, with pointers that differ from run to run.
void PrintTo(const Worded& worded, std::ostream* out) {
    *out << worded.name;
}

// The expected side asks the C library too, so the rows don't depend on its wording or on the
// locale. The copy into a string matters, as strerror may reuse its buffer at the next call.
std::string sys(int error) {
    return std::strerror(error);
}

// error is an errno value, and 0 suits kinds whose words carry none, such as Console. The lock
// stays as LineError has it by default; words() puts the one error with a held lock together
// itself.
LineError lineError(LineError::Kind kind, int error = 0) {
    LineError e;
    e.kind = kind;
    e.error = error;
    return e;
}

// Program, pid and lock file together give "the port is in use by ht2207k (pid 4711) (lock file
// /run/lock/LCK..ttyUSB0)". These are plain values: no file is opened and no process looked up
// here.
LockProblem heldLock() {
    LockProblem p;
    p.code = LockProblem::InUse;
    p.file = "/run/lock/LCK..ttyUSB0";
    p.pid = 4711;
    p.program = "ht2207k";
    return p;
}

// port is what the user gave and device the path it led to. If they are equal the text shows one
// name, "cannot open /dev/ttyUSB0"; given COM2 it shows both, "cannot open COM2 (/dev/ttyUSB0)".
PortError portError(LineError line, const std::string& port = "/dev/ttyUSB0") {
    PortError e;
    e.kind = PortError::Line;
    e.port = port;
    e.device = "/dev/ttyUSB0";
    e.line = line;
    return e;
}

// Takes the error by value, so the caller's stays as it was. The group chooses the advice at the
// end: "dialout" gives the sudo adduser command, an empty one only "check the permissions of the
// device".
PortError withAccess(PortError e, const std::string& group) {
    e.noPermission = true;
    e.group = group;
    return e;
}

// node tells what was found in place of a regular file and varies only in the NotRegular rows;
// Foreign and Open pass Other to fill the place. The braces follow the member order kind, node,
// error.
FileError fileError(FileError::Kind kind, FileError::Node node = FileError::Other, int error = 0) {
    return {kind, node, error};
}

FileError notRegular(FileError::Node node) {
    return fileError(FileError::NotRegular, node);
}

// In these rows the format matters only for a Foreign file: CSV is told by the header in its first
// line, JSON, Influx and text by their last line. The rows for a FIFO and a failed open leave it
// at Csv.
OutputError readingsFileError(FileError file, Format format = Format::Csv) {
    OutputError e;
    e.kind = OutputError::ReadingsFile;
    // kAppend and kNotReadings have this path written out, so the three change together.
    e.path = "/var/log/readings";
    e.format = format;
    e.file = file;
    return e;
}

// The cause is either an errno, such as ENOSPC, or NothingWritten, which passes 0 and has words of
// its own.
OutputError textfileError(TextfileError textfile) {
    OutputError e;
    e.kind = OutputError::Textfile;
    // Has to equal kProm, which the expected texts are built from.
    e.path = "/run/node/ht2207k.prom";
    e.textfile = textfile;
    return e;
}

// The text comes out exactly as it goes in, so it brings its own "--mqtt: " along; a prefix added
// by outputErrorText would show twice.
OutputError mqttError(const std::string& said) {
    OutputError e;
    e.kind = OutputError::Mqtt;
    e.mqtt = said;
    return e;
}

using std::chrono::milliseconds;
using std::chrono::seconds;

const std::string kBroker = "mqtt://broker.example:1883";

// Only the cause differs between the rows that use this, so each shows linkCauseText's words set
// between the broker and the same ending. after and longest, 1 s and 60 s, make that ending.
OutputEvent tryFailed(LinkCause cause) {
    return {.kind = OutputEvent::TryFailed,
            .subject = kBroker,
            .cause = cause,
            .after = seconds(1),
            .longest = seconds(60)};
}

// Holds the times of tryFailed as text: another after or longest there needs other numbers here.
const std::string kAgain = "; trying again, after 1 s up to every 60 s";

// Ends with a colon and a space, so that the file's own words or the errno text can follow at
// once.
const std::string kAppend = "--output: cannot append to /var/log/readings: ";
// Opens a parenthesis that kGiveAnother closes; the reason for the format goes between the two.
const std::string kNotReadings = "/var/log/readings: not a file of readings in this format (";
const std::string kGiveAnother = "); give a new file or an earlier one";
const std::string kProm = "/run/node/ht2207k.prom";

// The groups go from the inside out: a LineError alone, then in a PortError; a FileError alone,
// then in an OutputError. Open with ENOENT, say, is the bare errno text for the line, and the port
// puts "cannot open /dev/ttyUSB0: " in front. If an inner wording changes, the outer rows fail
// with it. The table is written by hand, so a new kind is tested only once it has a row.
std::vector<Worded> words() {
    // Member order is kind, lock, error. One value serves LineLocked and PortLocked, so those rows
    // can differ only in what portErrorText puts in front.
    const LineError locked{LineError::Locked, heldLock(), 0};
    // Not made with portError(), which would set the kind Line and a device; here there is no
    // device to name.
    PortError noCom;
    noCom.kind = PortError::NoComDevice;
    noCom.port = "COM7";
    // Has to agree with port: the text speaks of COM7 and of the variable HT2207K_COM7.
    noCom.comNumber = 7;
    return {
        // The line.
        {"LineOk", lineErrorText(LineError{}, "/dev/ttyUSB0"), ""},
        {"LineConsole", lineErrorText(lineError(LineError::Console), "/dev/ttyS0"),
         "it is the system console (/proc/consoles), not a sensor line; nothing was sent and "
         "its settings are unchanged (--force opens it all the same)"},
        {"LineLocked", lineErrorText(locked, "/dev/ttyUSB0"),
         "the port is in use by ht2207k (pid 4711) (lock file /run/lock/LCK..ttyUSB0)"},
        {"LineSetup", lineErrorText(lineError(LineError::Setup, ENOMEM), "/dev/ttyUSB0"),
         sys(ENOMEM)},
        {"LineOpenNoSerialPort", lineErrorText(lineError(LineError::Open, ENOTTY), "/dev/ttyUSB0"),
         "not a serial port"},
        {"LineOpenInvalid", lineErrorText(lineError(LineError::Open, EINVAL), "/dev/ttyUSB0"),
         "not a serial port"},
        {"LineOpenBusy", lineErrorText(lineError(LineError::Open, EBUSY), "/dev/ttyUSB0"),
         "the port is in use by another program"},
        {"LineOpenMissing", lineErrorText(lineError(LineError::Open, ENOENT), "/dev/ttyUSB0"),
         sys(ENOENT)},
        {"LineRs485", lineErrorText(lineError(LineError::Rs485, ENOTTY), "/dev/ttyUSB0"),
         "the driver of /dev/ttyUSB0 cannot drive RTS for the adapter's direction (" + sys(ENOTTY) +
             "); going on without --rs485"},
        // The port -p names.
        {"PortOk", portErrorText(PortError{}), ""},
        {"PortNoComDevice", portErrorText(noCom),
         "COM7 is no device on this machine: set HT2207K_COM7 to the device's path or give the "
         "path with -p; `ht2207k-cli ports` lists the COM numbers"},
        {"PortByPath", portErrorText(portError(lineError(LineError::Open, ENOENT))),
         "cannot open /dev/ttyUSB0: " + sys(ENOENT)},
        {"PortByComNumber", portErrorText(portError(lineError(LineError::Open, EBUSY), "COM2")),
         "cannot open COM2 (/dev/ttyUSB0): the port is in use by another program"},
        {"PortConsole", portErrorText(portError(lineError(LineError::Console))),
         "cannot open /dev/ttyUSB0: it is the system console (/proc/consoles), not a sensor "
         "line; nothing was sent and its settings are unchanged (--force opens it all the "
         "same)"},
        {"PortLocked", portErrorText(portError(locked)),
         "cannot open /dev/ttyUSB0: the port is in use by ht2207k (pid 4711) (lock file "
         "/run/lock/LCK..ttyUSB0)"},
        {"PortNoPermissionOfAGroup",
         portErrorText(withAccess(portError(lineError(LineError::Open, EACCES)), "dialout")),
         "cannot open /dev/ttyUSB0: " + sys(EACCES) +
             "; join the group dialout (sudo adduser $USER dialout, then log in again)"},
        {"PortNoPermission",
         portErrorText(withAccess(portError(lineError(LineError::Open, EACCES)), "")),
         "cannot open /dev/ttyUSB0: " + sys(EACCES) + "; check the permissions of the device"},
        // A file of rows.
        {"FileOk", fileErrorText(FileError{}), ""},
        {"FileDirectory", fileErrorText(notRegular(FileError::Directory)),
         "it is a directory, not a regular file; give the name of a file"},
        {"FileFifo", fileErrorText(notRegular(FileError::Fifo)),
         "it is a FIFO, not a regular file; give the name of a file"},
        {"FileCharDevice", fileErrorText(notRegular(FileError::CharDevice)),
         "it is a character device (a terminal or another device), not a regular file; give the "
         "name of a file"},
        {"FileBlockDevice", fileErrorText(notRegular(FileError::BlockDevice)),
         "it is a block device, not a regular file; give the name of a file"},
        {"FileSocket", fileErrorText(notRegular(FileError::Socket)),
         "it is a socket, not a regular file; give the name of a file"},
        {"FileDanglingSymlink", fileErrorText(notRegular(FileError::DanglingSymlink)),
         "it is a symlink to nothing, not a regular file; give the name of a file"},
        {"FileOther", fileErrorText(notRegular(FileError::Other)),
         "it is not a regular file, not a regular file; give the name of a file"},
        {"FileForeign", fileErrorText(fileError(FileError::Foreign)), "it holds something else"},
        {"FileOpen", fileErrorText(fileError(FileError::Open, FileError::Other, EROFS)),
         sys(EROFS)},
        // The outputs.
        {"OutputOk", outputErrorText(OutputError{}), ""},
        {"OutputReadingsFileFifo", outputErrorText(readingsFileError(notRegular(FileError::Fifo))),
         kAppend + "it is a FIFO, not a regular file; give the name of a file"},
        {"OutputReadingsFileOpen",
         outputErrorText(readingsFileError(fileError(FileError::Open, FileError::Other, ENOENT))),
         kAppend + sys(ENOENT)},
        {"OutputForeignCsv",
         outputErrorText(readingsFileError(fileError(FileError::Foreign), Format::Csv)),
         kNotReadings + "its first line is not the header \"" + csvHeader() + "\"" + kGiveAnother},
        {"OutputForeignJson",
         outputErrorText(readingsFileError(fileError(FileError::Foreign), Format::Json)),
         kNotReadings + "its last line is no reading in JSON" + kGiveAnother},
        {"OutputForeignInflux",
         outputErrorText(readingsFileError(fileError(FileError::Foreign), Format::Influx)),
         kNotReadings + "its last line is no reading in line protocol" + kGiveAnother},
        {"OutputForeignText",
         outputErrorText(readingsFileError(fileError(FileError::Foreign), Format::Text)),
         kNotReadings + "its last line is no reading as text" + kGiveAnother},
        {"OutputTextfileFailed", outputErrorText(textfileError({TextfileError::Failed, ENOSPC})),
         "--prometheus: cannot write " + kProm + ": " + sys(ENOSPC)},
        {"OutputTextfileNothingWritten",
         outputErrorText(textfileError({TextfileError::NothingWritten, 0})),
         "--prometheus: cannot write " + kProm + ": nothing written"},
        {"OutputMqtt", outputErrorText(mqttError("--mqtt: the broker is gone")),
         "--mqtt: the broker is gone"},
        // The textfile during a watch.
        {"TextfileWrittenAgain", textfileChangeText(kProm, TextfileChange{}),
         "--prometheus: " + kProm + " is written again"},
        {"TextfileFailedAndRemoved",
         textfileChangeText(kProm, {{TextfileError::Failed, ENOSPC}, 0}),
         "--prometheus: cannot write " + kProm + ": " + sys(ENOSPC) +
             "; it is removed, trying every cycle"},
        {"TextfileFailedAndNotRemoved",
         textfileChangeText(kProm, {{TextfileError::NothingWritten, 0}, EROFS}),
         "--prometheus: cannot write " + kProm +
             ": nothing written; it cannot be removed either (" + sys(EROFS) +
             "), trying every cycle"},
        // Why the broker was not reached.
        {"LinkNone", linkCauseText(LinkCause{}), ""},
        {"LinkNoEventFd", linkCauseText({.kind = LinkCause::NoEventFd, .error = EMFILE}),
         "cannot make an event descriptor: " + sys(EMFILE)},
        {"LinkNoClient", linkCauseText({.kind = LinkCause::NoClient}),
         "libmosquitto cannot make a client"},
        {"LinkUserRefused", linkCauseText({.kind = LinkCause::UserRefused}),
         "libmosquitto refuses the user name"},
        {"LinkCaCertificates",
         linkCauseText({.kind = LinkCause::CaCertificates, .code = MOSQ_ERR_INVAL}),
         std::string("cannot use the CA certificates: ") + mosquitto_strerror(MOSQ_ERR_INVAL)},
        {"LinkSystem", linkCauseText({.kind = LinkCause::System, .error = ECONNREFUSED}),
         sys(ECONNREFUSED)},
        {"LinkNoAnswer", linkCauseText({.kind = LinkCause::NoAnswer, .time = seconds(10)}),
         "no answer within 10 s"},
        {"LinkUnresolved",
         linkCauseText(
             {.kind = LinkCause::Unresolved, .code = EAI_NONAME, .host = "broker.example"}),
         std::string("cannot resolve broker.example: ") + gai_strerror(EAI_NONAME)},
        {"LinkNoAddressAnswers",
         linkCauseText({.kind = LinkCause::NoAddressAnswers, .host = "localhost"}),
         "no address of localhost takes the connection"},
        {"LinkMosquitto", linkCauseText({.kind = LinkCause::Mosquitto, .code = MOSQ_ERR_CONN_LOST}),
         mosquitto_strerror(MOSQ_ERR_CONN_LOST)},
        {"LinkKeepalive", linkCauseText({.kind = LinkCause::Keepalive, .code = MOSQ_ERR_KEEPALIVE}),
         "did not answer the keepalive"},
        {"LinkNoConnack", linkCauseText({.kind = LinkCause::NoConnack, .time = seconds(4)}),
         "accepted the connection but did not answer it within 4 s"},
        {"LinkSilentWhole", linkCauseText({.kind = LinkCause::Silent, .time = milliseconds(6000)}),
         "sent nothing for 6 s, 1.5 keepalives; the connection is taken as lost"},
        {"LinkSilentHalf", linkCauseText({.kind = LinkCause::Silent, .time = milliseconds(7500)}),
         "sent nothing for 7.5 s, 1.5 keepalives; the connection is taken as lost"},
        // What the outputs tell during a watch.
        {"EventBrokerConnected",
         outputEventText({.kind = OutputEvent::BrokerConnected, .subject = kBroker}),
         "mqtt: connected to " + kBroker},
        {"EventBrokerRefuses",
         outputEventText({.kind = OutputEvent::BrokerRefuses, .subject = kBroker, .code = 5}),
         "mqtt: " + kBroker + " refuses the connection: " + mosquitto_connack_string(5)},
        {"EventAddressRefuses",
         outputEventText({.kind = OutputEvent::AddressRefuses,
                          .subject = kBroker,
                          .address = "::1",
                          .cause = {.kind = LinkCause::System, .error = ECONNREFUSED}}),
         "mqtt: " + kBroker + ": ::1: " + sys(ECONNREFUSED)},
        {"EventAddressNoAnswer",
         outputEventText({.kind = OutputEvent::AddressRefuses,
                          .subject = kBroker,
                          .address = "192.0.2.1",
                          .cause = {.kind = LinkCause::NoAnswer, .time = seconds(10)}}),
         "mqtt: " + kBroker + ": 192.0.2.1: no answer within 10 s"},
        {"EventTryFailed",
         outputEventText(tryFailed({.kind = LinkCause::NoAddressAnswers, .host = "localhost"})),
         "mqtt: " + kBroker + ": no address of localhost takes the connection" + kAgain},
        {"EventTryFailedSilent",
         outputEventText(tryFailed({.kind = LinkCause::Silent, .time = milliseconds(4500)})),
         "mqtt: " + kBroker +
             ": sent nothing for 4.5 s, 1.5 keepalives; the connection is taken as lost" + kAgain},
        {"EventReadingsFileLost",
         outputEventText({.kind = OutputEvent::ReadingsFileLost,
                          .subject = "/var/log/readings",
                          .error = ENOSPC}),
         "cannot write to /var/log/readings: " + sys(ENOSPC) +
             "; the readings still go to standard output"},
        {"EventInfluxTagReplaced",
         outputEventText({.kind = OutputEvent::InfluxTagReplaced, .subject = "/dev/tty\x01\xff"}),
         "the port's name \"/dev/tty\\u0001\uFFFD\" has control characters or bytes that are not "
         "UTF-8, which no influx tag carries; its port tag has U+FFFD for them"},
        {"EventStandardOutputLost",
         outputEventText({.kind = OutputEvent::StandardOutputLost, .error = EPIPE}),
         "cannot write to standard output: " + sys(EPIPE)},
        // The line's steps under -v.
        {"TraceSent",
         traceText(TraceEvent(TraceEvent::Sent, {0x01, 0x03, 0x00, 0x00, 0x00, 0x05, 0x85, 0xC9})),
         "-> 01 03 00 00 00 05 85 C9"},
        {"TraceReceived", traceText(TraceEvent(TraceEvent::Received, {0x01, 0x83, 0x02})),
         "<- 01 83 02"},
        {"TraceLateDropped", traceText(TraceEvent(TraceEvent::LateDropped, {0xFF})),
         "<- late, dropped:  FF"},
        {"TraceLateReply", traceText(TraceEvent(TraceEvent::LateReply, {0x01, 0x03})),
         "<- after the timeout: 01 03"},
        {"TraceReadFailed", traceText(TraceEvent::readFailed(EIO)), "<- " + sys(EIO)},
        {"TracePortClosed", traceText(TraceEvent(TraceEvent::PortClosed)), "<- the port closed"},
        {"TraceNoReply", traceText(TraceEvent::timedOut(false, 500)), "<- no reply within 500 ms"},
        {"TraceNoWholeReply", traceText(TraceEvent::timedOut(true, 40)),
         "<- no whole reply within 40 ms"},
        {"TraceNotAReading",
         traceText(TraceEvent::notAReading({ReadingProblem::Baud, 115200, 0, 0})),
         "<- not a reading of the sensor: the baud register 115200 is not 2400, 4800, 9600 or "
         "19200"},
        {"ReadingHumidityOffset",
         readingProblemText({ReadingProblem::HumidityOffset, -1001, -1000, 1000}),
         "the humidity offset -10.01 %RH is outside -10.00 to 10.00 %RH"},
        {"ReadingTemperature",
         readingProblemText({ReadingProblem::Temperature, -5001, -5000, 13500}),
         "the temperature -50.01 °C is outside -50.00 to 135.00 °C"},
        {"ReadingPlausible", readingProblemText({}), ""},
    };
}

class ErrorText : public testing::TestWithParam<Worded> {};

// Runs once for each row, so a wrong wording fails under its own name and the other rows are still
// compared. The whole string counts, down to spaces and semicolons.
TEST_P(ErrorText, EachKindHasItsWords) {
    EXPECT_EQ(GetParam().text, GetParam().expected);
}

// gtest calls words() while it registers the tests in InitGoogleTest, after main has begun, so the
// strings above are already constructed. A text function that throws would do so there, before any
// test has run.
INSTANTIATE_TEST_SUITE_P(Kinds, ErrorText, testing::ValuesIn(words()),
                         [](const testing::TestParamInfo<Worded>& info) {
                             // Gives names such as Kinds/ErrorText.EachKindHasItsWords/LineOk.
                             // gtest refuses a name that is repeated, empty or has characters
                             // other than letters, digits and underscores. Without this function
                             // the rows would be numbered, and a row put in the middle would
                             // renumber those after it.
                             return std::string(info.param.name);
                         });

} // namespace
