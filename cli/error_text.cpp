#include "cli/error_text.h"

#include "cli/port_lock_text.h"
#include "outputs/reading_format.h"

#include <cerrno>
#include <cstring>
#include <netdb.h>

namespace ht2207k::cli {

using line::LineError;
using outputs::Format;
using outputs::TextfileChange;
using outputs::TextfileError;

namespace {

std::string systemText(int error) {
    return std::strerror(error);
}

// The cause of a failed open in a technician's words.
std::string openText(int error) {
    if (error == ENOTTY || error == EINVAL)
        return "not a serial port";
    if (error == EBUSY)
        return "the port is in use by another program";
    return systemText(error);
}

std::string nodeText(serial::FileError::Node node) {
    using serial::FileError;
    switch (node) {
    case FileError::Directory:
        return "a directory";
    case FileError::Fifo:
        return "a FIFO";
    case FileError::CharDevice:
        return "a character device (a terminal or another device)";
    case FileError::BlockDevice:
        return "a block device";
    case FileError::Socket:
        return "a socket";
    case FileError::DanglingSymlink:
        return "a symlink to nothing";
    case FileError::Other:
        break;
    }
    return "not a regular file";
}

std::string notReadingsText(const std::string& path, Format format) {
    std::string why;
    switch (format) {
    case Format::Csv:
        why = "its first line is not the header \"" + outputs::csvHeader() + "\"";
        break;
    case Format::Json:
        why = "its last line is no reading in JSON";
        break;
    case Format::Influx:
        why = "its last line is no reading in line protocol";
        break;
    case Format::Text:
        why = "its last line is no reading as text";
        break;
    }
    return path + ": not a file of readings in this format (" + why +
           "); give a new file or an earlier one";
}

std::string textfileText(const TextfileError& error) {
    switch (error.kind) {
    case TextfileError::Ok:
        return {};
    case TextfileError::Failed:
        return systemText(error.error);
    case TextfileError::NothingWritten:
        return "nothing written";
    }
    return {};
}

// "COM2 (/dev/ttyUSB0)", or the path as given.
std::string portNamed(const std::string& port, const std::string& device) {
    return device == port ? device : port + " (" + device + ")";
}

std::string accessText(const PortError& error) {
    if (!error.noPermission)
        return {};
    if (error.group.empty())
        return "; check the permissions of the device";
    return "; join the group " + error.group + " (sudo adduser $USER " + error.group +
           ", then log in again)";
}

} // namespace

std::string lineErrorText(const LineError& error, const std::string& device) {
    switch (error.kind) {
    case LineError::Ok:
        return {};
    case LineError::Console:
        return "it is the system console (/proc/consoles), not a sensor line; nothing was sent "
               "and its settings are unchanged (--force opens it all the same)";
    case LineError::Locked:
        return lockProblemText(error.lock);
    case LineError::Setup:
    case LineError::Open:
        return openText(error.error);
    case LineError::Address:
        return "not a server's port: give tcp://HOST:PORT or rfc2217://HOST:PORT, PORT 1 to 65535";
    case LineError::Resolve:
        return std::string("no such server (") + gai_strerror(error.error) + ")";
    case LineError::ComPort:
        if (error.error == 0)
            return "the server refuses RFC 2217 COM port control; give tcp:// for a port of raw "
                   "bytes, whose line settings are the server's own";
        return "the server did not confirm the line settings (RFC 2217) in time (" +
               systemText(error.error) + "); is it a telnet(rfc2217) port?";
    case LineError::Rs485:
        return "the driver of " + device + " cannot drive RTS for the adapter's direction (" +
               systemText(error.error) + "); going on without --rs485";
    }
    return {};
}

std::string portErrorText(const PortError& error) {
    switch (error.kind) {
    case PortError::Ok:
        return {};
    case PortError::NoComDevice:
        return error.port + " is no device on this machine: set HT2207K_COM" +
               std::to_string(error.comNumber) +
               " to the device's path or give the path with -p; `ht2207k-cli ports` lists the "
               "COM numbers";
    case PortError::Line:
        return "cannot open " + portNamed(error.port, error.device) + ": " +
               lineErrorText(error.line, error.device) + accessText(error);
    }
    return {};
}

std::string fileErrorText(const serial::FileError& error) {
    using serial::FileError;
    switch (error.kind) {
    case FileError::Ok:
        return {};
    case FileError::NotRegular:
        return "it is " + nodeText(error.node) + ", not a regular file; give the name of a file";
    case FileError::Foreign:
        return "it holds something else";
    case FileError::Open:
        return systemText(error.error);
    }
    return {};
}

std::string framesFileErrorText(const std::string& path, const serial::FileError& error) {
    if (error.kind == serial::FileError::Foreign)
        return "--output: " + path +
               " holds something other than monitor's frames in this format; give a new file";
    return "--output: cannot append to " + path + ": " + fileErrorText(error);
}

std::string appendFileErrorText(const std::string& option, const std::string& path,
                                const std::string& contents, const serial::FileError& error) {
    if (error.kind == serial::FileError::Foreign)
        return option + ": " + path + " holds something other than " + contents +
               "; give a new file or one of them; nothing was sent";
    return option + ": cannot append to " + path + ": " + fileErrorText(error) +
           "; nothing was sent";
}

std::string appendLossText(const std::string& option, const std::string& path, int error) {
    return option + ": cannot write to " + path + ": " + systemText(error) +
           "; its lines from here on are lost";
}

std::string portGoneText(const std::string& device, int error) {
    return "the port " + device + " is gone" + (error != 0 ? " (" + systemText(error) + ")" : "") +
           "; the adapter was pulled or the device removed";
}

std::string outputErrorText(const OutputError& error) {
    switch (error.kind) {
    case OutputError::Ok:
        return {};
    case OutputError::ReadingsFile:
        if (error.file.kind == serial::FileError::Foreign)
            return notReadingsText(error.path, error.format);
        return "--output: cannot append to " + error.path + ": " + fileErrorText(error.file);
    case OutputError::Textfile:
        return "--prometheus: cannot write " + error.path + ": " + textfileText(error.textfile);
    case OutputError::Mqtt:
        return error.mqtt;
    }
    return {};
}

std::string textfileChangeText(const std::string& path, const TextfileChange& change) {
    if (change.cause.ok())
        return "--prometheus: " + path + " is written again";
    const std::string removal = change.removeError == 0 ? std::string("it is removed")
                                                        : "it cannot be removed either (" +
                                                              systemText(change.removeError) + ")";
    return "--prometheus: cannot write " + path + ": " + textfileText(change.cause) + "; " +
           removal + ", trying every cycle";
}

} // namespace ht2207k::cli
