/*
 * Turns the error values of the serial line, the files, the outputs and the MQTT options into
 * sentences for the user. Each function switches on the kind of its error and reads the fields
 * that kind uses, such as an errno, a path or a group; an Ok or None kind gives an empty string.
 * The helpers in the unnamed namespace return fragments, which the public functions set into
 * longer sentences, so a fragment's opening and punctuation must fit the sentence round it.
 * Nothing is printed or retried here.
 */
#include "cli/error_text.h"

#include "cli/port_lock_text.h"
#include "outputs/reading_format.h"
#include "outputs/secret_text.h"

#include "words/catalogue.h"

#include <cerrno>
#include <cstring>
#include <netdb.h>

namespace ht2207k::cli {

using line::LineError;
using outputs::Format;
using outputs::TextfileChange;
using outputs::TextfileError;
using words::fill;
using words::tr;

namespace {

std::string systemText(int error) {
    // strerror may reuse its buffer on the next call, so the text is copied into a string at once.
    // Its wording comes from the C library and not from the program's own catalogue.
    return std::strerror(error);
}

// The cause of a failed open in a technician's words.
std::string openText(int error) {
    // Terminal calls on something that is no terminal fail with ENOTTY, and some drivers answer
    // EINVAL, so both count as the wrong kind of device.
    if (error == ENOTTY || error == EINVAL)
        return tr("not a serial port");
    // A tty that another process has taken for exclusive use refuses the open with EBUSY.
    if (error == EBUSY)
        return tr("the port is in use by another program");
    return systemText(error);
}

// Each phrase brings its own article, because fileErrorText sets it after "it is".
std::string nodeText(serial::FileError::Node node) {
    using serial::FileError;
    switch (node) {
    case FileError::Directory:
        return tr("a directory");
    case FileError::Fifo:
        return tr("a FIFO");
    case FileError::CharDevice:
        return tr("a character device (a terminal or another device)");
    case FileError::BlockDevice:
        return tr("a block device");
    case FileError::Socket:
        return tr("a socket");
    case FileError::DanglingSymlink:
        return tr("a symlink to nothing");
    case FileError::Other:
        break;
    }
    return tr("not a regular file");
}

// The reason depends on the format: CSV is recognised by its header in the first line, while the
// other formats have no header and are judged by their last line. A format added without a case
// here would leave the brackets empty.
std::string notReadingsText(const std::string& path, Format format) {
    std::string why;
    switch (format) {
    case Format::Csv:
        why = fill(tr("its first line is not the header \"{1}\""), {outputs::csvHeader()});
        break;
    case Format::Json:
        why = tr("its last line is no reading in JSON");
        break;
    case Format::Influx:
        why = tr("its last line is no reading in line protocol");
        break;
    case Format::Text:
        why = tr("its last line is no reading as text");
        break;
    }
    return fill(tr("{1}: not a file of readings in this format ({2}); give a new file or an "
                   "earlier one"),
                {path, why});
}

// Gives just the cause; outputErrorText and textfileChangeText put the option and the path before
// it. NothingWritten has no errno to quote, so it gets words of its own.
std::string textfileText(const TextfileError& error) {
    switch (error.kind) {
    case TextfileError::Ok:
        return {};
    case TextfileError::Failed:
        return systemText(error.error);
    case TextfileError::NothingWritten:
        return tr("nothing written");
    }
    return {};
}

// "COM2 (/dev/ttyUSB0)", or the path as given.
std::string portNamed(const std::string& port, const std::string& device) {
    return device == port ? device : fill(tr("{1} ({2})"), {port, device});
}

// A tail for portErrorText's sentence: it starts with its own semicolon, and is empty when
// permission was not the trouble, so it can be appended unconditionally.
std::string accessText(const PortError& error) {
    if (!error.noPermission)
        return {};
    if (error.group.empty())
        return tr("; check the permissions of the device");
    return fill(tr("; join the group {1} (sudo adduser $USER {1}, then log in again)"),
                {error.group});
}

} // namespace

std::string lineErrorText(const LineError& error, const std::string& device) {
    switch (error.kind) {
    case LineError::Ok:
        return {};
    case LineError::Console:
        return tr("it is the system console (/proc/consoles), not a sensor line; nothing was "
                  "sent and its settings are unchanged (--force opens it all the same)");
    case LineError::Locked:
        return lockProblemText(error.lock);
    case LineError::Setup:
    // Both kinds carry an errno, which openText puts in plainer words where it can.
    case LineError::Open:
        return openText(error.error);
    case LineError::Address:
        return tr("not a server's port: give tcp://HOST:PORT or rfc2217://HOST:PORT, PORT 1 to "
                  "65535");
    case LineError::Resolve:
        // The number here is a getaddrinfo code, not an errno, so strerror would give the text of
        // an unrelated error.
        return fill(tr("no such server ({1})"), {gai_strerror(error.error)});
    case LineError::ComPort:
        // Zero means the server refused COM port control; any other value is an errno from waiting
        // for its confirmation. The two need different advice: another URL scheme, or a check of
        // the port's type.
        if (error.error == 0)
            return tr("the server refuses RFC 2217 COM port control; give tcp:// for a port of "
                      "raw bytes, whose line settings are the server's own");
        return fill(tr("the server did not confirm the line settings (RFC 2217) in time ({1}); is "
                       "it a telnet(rfc2217) port?"),
                    {systemText(error.error)});
    case LineError::Rs485:
        return fill(tr("the driver of {1} cannot drive RTS for the adapter's direction ({2}); "
                       "going on without --rs485"),
                    {device, systemText(error.error)});
    }
    return {};
}

std::string portErrorText(const PortError& error) {
    switch (error.kind) {
    case PortError::Ok:
        return {};
    case PortError::NoComDevice:
        // The COM number also completes the variable's name: for COM7 the user is told to set
        // HT2207K_COM7.
        return fill(tr("{1} is no device on this machine: set HT2207K_COM{2} to the device's "
                       "path or give the path with -p; `ht2207k-cli ports` lists the COM numbers"),
                    {error.port, std::to_string(error.comNumber)});
    case PortError::Line:
        // Three parts make the sentence. For COM2 on /dev/ttyUSB0, refused with EACCES and with
        // the group dialout known, it reads "cannot open COM2 (/dev/ttyUSB0): Permission denied;
        // join the group dialout", followed by the command.
        return fill(tr("cannot open {1}: {2}"), {portNamed(error.port, error.device),
                                                 lineErrorText(error.line, error.device)}) +
               accessText(error);
    }
    return {};
}

std::string fileErrorText(const serial::FileError& error) {
    using serial::FileError;
    switch (error.kind) {
    case FileError::Ok:
        return {};
    case FileError::NotRegular:
        return fill(tr("it is {1}, not a regular file; give the name of a file"),
                    {nodeText(error.node)});
    case FileError::Foreign:
        // Says little because it cannot know what the file should hold. The callers here test for
        // Foreign first and name the expected contents themselves.
        return tr("it holds something else");
    case FileError::Open:
        return systemText(error.error);
    }
    return {};
}

std::string framesFileErrorText(const std::string& path, const serial::FileError& error) {
    // Foreign is caught before the general sentence, so the user learns that a new file is needed
    // and not merely that appending failed.
    if (error.kind == serial::FileError::Foreign)
        return fill(tr("--output: {1} holds something other than monitor's frames in this "
                       "format; give a new file"),
                    {path});
    return fill(tr("--output: cannot append to {1}: {2}"), {path, fileErrorText(error)});
}

std::string appendFileErrorText(const std::string& option, const std::string& path,
                                const std::string& contents, const serial::FileError& error) {
    // contents is an English phrase looked up in the catalogue here, so callers must pass the
    // untranslated text, and it must be one the catalogue holds to appear translated. Both
    // sentences end by saying nothing was sent, so the file has to be opened before the first
    // request.
    if (error.kind == serial::FileError::Foreign)
        return fill(tr("{1}: {2} holds something other than {3}; give a new file or one of "
                       "them; nothing was sent"),
                    {option, path, tr(contents.c_str())});
    return fill(tr("{1}: cannot append to {2}: {3}; nothing was sent"),
                {option, path, fileErrorText(error)});
}

std::string appendLossText(const std::string& option, const std::string& path, int error) {
    return fill(tr("{1}: cannot write to {2}: {3}; its lines from here on are lost"),
                {option, path, systemText(error)});
}

std::string portGoneText(const std::string& device, int error) {
    // An end without an errno gets a sentence without brackets, as strerror(0) would put a word
    // like "Success" into a message about a failure.
    if (error == 0)
        return fill(tr("the port {1} is gone; the adapter was pulled or the device removed"),
                    {device});
    return fill(tr("the port {1} is gone ({2}); the adapter was pulled or the device removed"),
                {device, systemText(error)});
}

std::string outputErrorText(const OutputError& error) {
    switch (error.kind) {
    case OutputError::Ok:
        return {};
    case OutputError::ReadingsFile:
        // A foreign file is explained by the format the user asked for; the other causes share the
        // general sentence.
        if (error.file.kind == serial::FileError::Foreign)
            return notReadingsText(error.path, error.format);
        return fill(tr("--output: cannot append to {1}: {2}"),
                    {error.path, fileErrorText(error.file)});
    case OutputError::Textfile:
        return fill(tr("--prometheus: cannot write {1}: {2}"),
                    {error.path, textfileText(error.textfile)});
    case OutputError::Mqtt:
        // This kind arrives as a finished sentence and is passed on unchanged, with no option name
        // put before it.
        return error.mqtt;
    }
    return {};
}

std::string mqttUrlText(const std::string& url, outputs::MqttUrlFault fault) {
    using outputs::MqttUrlFault;
    // The URL goes through urlWithoutPassword once, ahead of the switch, because it is quoted in
    // terminal output. A new case must quote shown and not url.
    const std::string shown = "\"" + outputs::urlWithoutPassword(url) + "\"";
    switch (fault) {
    case MqttUrlFault::None:
        return {};
    case MqttUrlFault::Password:
        return fill(tr("--mqtt takes mqtt://[user@]host[:port] or mqtts://… (a password here would "
                       "show in the process list: give it with --mqtt-password-file or "
                       "HT2207K_MQTT_PASSWORD), not {1}"),
                    {shown});
    case MqttUrlFault::EmptyUser:
        return fill(tr("--mqtt takes mqtt://[user@]host[:port] or mqtts://… (an empty user), not "
                       "{1}"),
                    {shown});
    case MqttUrlFault::Port:
        return fill(tr("--mqtt takes mqtt://[user@]host[:port] or mqtts://… (a port from 1 to "
                       "65535), not {1}"),
                    {shown});
    case MqttUrlFault::Shape:
        // A fault of shape has no detail to add, so it leaves for the plain sentence below, which
        // just gives the accepted form.
        break;
    }
    return fill(tr("--mqtt takes mqtt://[user@]host[:port] or mqtts://…, not {1}"), {shown});
}

std::string mqttPrefixText(const outputs::MqttPrefixProblem& problem) {
    using outputs::MqttPrefixProblem;
    switch (problem.kind) {
    case MqttPrefixProblem::None:
        return {};
    case MqttPrefixProblem::Empty:
        return tr("--mqtt-prefix takes a topic, not an empty one");
    case MqttPrefixProblem::NotUtf8:
        return tr("--mqtt-prefix takes UTF-8 text without NUL, as MQTT topics are");
    case MqttPrefixProblem::Wildcard:
        return tr("--mqtt-prefix takes a topic without + and #, which only subscriptions may hold");
    case MqttPrefixProblem::TooLong:
        break;
    }
    // Reached for TooLong. The limit applies to the whole topic and not the prefix alone, so the
    // message gives the length of the longest topic the prefix would lead to, in bytes.
    return fill(tr("--mqtt-prefix is too long: with it a topic would be {1} bytes, and MQTT "
                   "carries at most {2}"),
                {std::to_string(problem.longest), std::to_string(outputs::kLongestMqttTopic)});
}

std::string textfileChangeText(const std::string& path, const TextfileChange& change) {
    // A cause that is ok means writing works again, and removeError is then not looked at. This
    // test has to come first, or a recovery would be reported as a failure.
    if (change.cause.ok())
        return fill(tr("--prometheus: {1} is written again"), {path});
    // Zero means the old file was removed after the failed write. Otherwise it is still there with
    // earlier readings, so the last sentence gives both errors: why writing failed and why
    // removing did.
    if (change.removeError == 0)
        return fill(tr("--prometheus: cannot write {1}: {2}; it is removed, trying every cycle"),
                    {path, textfileText(change.cause)});
    return fill(tr("--prometheus: cannot write {1}: {2}; it cannot be removed either ({3}), "
                   "trying every cycle"),
                {path, textfileText(change.cause), systemText(change.removeError)});
}

} // namespace ht2207k::cli
