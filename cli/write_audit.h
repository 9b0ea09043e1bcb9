#pragma once

#include "cli/option_values.h"
#include "serial/audit_trail.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ht2207k::cli {

// --audit's file for one verb: each register write the verb sends waits for what the sensor
// then reads back for the register and goes into the file with it, or, once the verb knows
// no reading will come, without it. Nothing is recorded without --audit.
class WriteAudit {
public:
    WriteAudit(const GlobalOptions& options, std::string program);
    ~WriteAudit();
    WriteAudit(const WriteAudit&) = delete;
    WriteAudit& operator=(const WriteAudit&) = delete;

    // Opens --audit's file; false after saying why it cannot take the lines.
    bool open();
    bool active() const { return m_trail.isOpen(); }

    // A write that went out: `before` what the register held (nothing: not known).
    void wrote(std::uint16_t reg, std::optional<std::uint16_t> before, std::uint16_t written);
    // A reading after the writes: each waiting write gets its register's value in it.
    void readBack(const modbus::SensorReading& reading);
    // The waiting writes go in without a value read back.
    void flush();

private:
    void append(const serial::AuditWrite& write);

    const GlobalOptions& m_options;
    std::string m_program;
    serial::AuditTrail m_trail;
    std::vector<serial::AuditWrite> m_waiting;
    bool m_lossSaid = false;
};

// The register word of a reading for a register that 06 writes, nothing for any other.
std::optional<std::uint16_t> wordIn(const modbus::SensorReading& reading, std::uint16_t reg);

// --operator, else the login name.
std::string operatorOf(const GlobalOptions& options);

} // namespace ht2207k::cli
