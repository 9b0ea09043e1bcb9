#pragma once

#include "serial/row_file.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace ht2207k::serial {

// One register write, as the audit trail keeps it: who wrote what where, what the register
// held before, and what the sensor gave back. Words as the registers carry them; the line
// gives them in the register's units (°C, %RH, baud).
struct AuditWrite {
    std::chrono::system_clock::time_point time;
    std::string program;      // "ht2207k-cli set", "ht2207k-cli calibrate", "ht2207k"
    std::string operatorName; // --operator, else the login name
    std::string port;
    int address = 1;
    std::uint16_t reg = 0;
    std::optional<std::uint16_t> before; // nothing when not known
    std::uint16_t written = 0;
    std::optional<std::uint16_t> readBack; // nothing when the sensor gave nothing back
};

// The write as one JSON line, without its newline; verified when read_back is the value written.
std::string auditLine(const AuditWrite& write);

// Whether a file that is not empty ends with an audit line.
bool isAuditFile(const FileEnds& ends);

// The name of the user running the program, for a write nobody named; "" when none is known.
std::string loginName();

// The file of audit lines: a regular file of them or a new one, each line whole (RowFile).
// Each line goes on to the disk before append returns: a write to a sensor is rare, and its
// trail is what is left after a power cut.
class AuditTrail {
public:
    FileError open(const std::string& path);
    bool isOpen() const { return m_file.isOpen(); }
    // False, with errno, when the line is not in the file.
    bool append(const AuditWrite& write);

private:
    RowFile m_file;
};

} // namespace ht2207k::serial
