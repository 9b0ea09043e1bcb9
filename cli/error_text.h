#pragma once

#include "cli/output_error.h"
#include "cli/port_error.h"
#include "line/line_error.h"
#include "outputs/mqtt_messages.h"
#include "outputs/mqtt_options.h"
#include "outputs/textfile_error.h"
#include "serial/row_file.h"

#include <string>

namespace ht2207k::cli {

// ht2207k-cli's words for what failed, in this one place (the lock's in port_lock_text.cpp).

// What is wrong with the line: the cause after "cannot open PORT: ", or for Rs485 the whole
// note on `device`.
std::string lineErrorText(const line::LineError& error, const std::string& device);

// Why -p's port did not open, with what to do about it.
std::string portErrorText(const PortError& error);

// Why a file cannot take rows, after "cannot append to PATH: ".
std::string fileErrorText(const serial::FileError& error);

// monitor -o's file cannot take the frames.
std::string framesFileErrorText(const std::string& path, const serial::FileError& error);

// --audit's or --record's file cannot take `contents` ("audit lines").
std::string appendFileErrorText(const std::string& option, const std::string& path,
                                const std::string& contents, const serial::FileError& error);
// A line the file of `option` did not take (errno `error`), said once.
std::string appendLossText(const std::string& option, const std::string& path, int error);

// monitor's port hung up or failed (`error` an errno, or 0 for an end without one).
std::string portGoneText(const std::string& device, int error);

// Why an output could not start.
std::string outputErrorText(const OutputError& error);

// Why --mqtt's URL is refused, and what it takes.
std::string mqttUrlText(const std::string& url, outputs::MqttUrlFault fault);

// Why --mqtt-prefix cannot carry the line's topics.
std::string mqttPrefixText(const outputs::MqttPrefixProblem& problem);

// The textfile's writing failed, or works again.
std::string textfileChangeText(const std::string& path, const outputs::TextfileChange& change);

} // namespace ht2207k::cli
