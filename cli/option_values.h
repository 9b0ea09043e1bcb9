#pragma once

#include "modbus/sensor_registers.h"
#include "outputs/format.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ht2207k::cli {

// The command line's values and their checks. Each parse function returns the value, or
// nothing with `error` naming the option and what it accepts.

using outputs::Format;

struct GlobalOptions {
    std::string port = "COM1";
    int baud = 9600;
    int address = 1;                  // the first of `addresses`: set, find, calibrate
    std::vector<int> addresses = {1}; // read and watch ask each in turn
    int timeoutMs = 500;
    int retries = 2;
    Format format = Format::Text;
    bool formatGiven = false;  // by -f or the config file, not the default
    bool addressGiven = false; // -a, by hand or the config file
    bool baudGiven = false;    // -b, likewise
    bool rs485 = false;
    bool verbose = false;
    bool force = false;       // opens a system console too
    std::string name;         // --name: the line's label; empty for the device's last path part
    std::string audit;        // --audit: set and calibrate append each register write there
    std::string operatorName; // --operator: who writes, in the audit and the record
};

struct ScanRange {
    int from = modbus::kMinAddress;
    int to = modbus::kProbeStation - 1; // 250 is the station every sensor answers
};

std::optional<int> parseBaud(std::string_view text, std::string_view option, std::string& error);
std::optional<int> parseAddress(std::string_view text, std::string& error);
// "1,2,7", "1-5", "1-3,9", each address once, in the order given.
std::optional<std::vector<int>> parseAddressList(std::string_view text, std::string& error);
std::optional<int> parseTimeout(std::string_view text, std::string& error);
std::optional<int> parseRetries(std::string_view text, std::string& error);
std::optional<Format> parseFormat(std::string_view text, std::string& error);
std::optional<int> parseInterval(std::string_view text, std::string& error);
std::optional<long> parseCount(std::string_view text, std::string& error);
std::optional<int> parseSamples(std::string_view text, std::string& error);
// A whole number from lo to hi for `option`.
std::optional<long> parseCountIn(std::string_view text, std::string_view option, long lo, long hi,
                                 std::string& error);

// An offset in hundredths, from "-10.00" to "10.00" (°C or %RH).
std::optional<int> parseOffset(std::string_view text, std::string_view option, std::string& error);
// A reference reading for calibrate, in hundredths.
std::optional<int> parseReference(std::string_view text, std::string_view option, double lo,
                                  double hi, std::string& error);

// "9600,2400": sensor rates, each once, in the order given.
std::optional<std::vector<int>> parseBaudList(std::string_view text, std::string& error);
// --from and --to of find; either may be absent.
std::optional<ScanRange> parseScanRange(const std::string& from, const std::string& to,
                                        std::string& error);

// The port as a label for metrics and topics: the last part of a path ("ttyUSB0"), COMn, or
// a server's HOST-PORT ("10-0-0-5-4001").
std::string portLabel(std::string_view port);

// --name: 1 to 64 letters, digits, '-' and '_', which topics, labels and tags all carry.
std::optional<std::string> parseLineName(std::string_view text, std::string& error);
// The line's label in topics, the Prometheus port label and the influx port tag: --name,
// else portLabel of -p. The one place it is chosen.
std::string lineLabel(const GlobalOptions& options);

} // namespace ht2207k::cli
