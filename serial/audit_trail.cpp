#include "serial/audit_trail.h"

#include "modbus/hex_text.h"
#include "modbus/hundredths_text.h"
#include "modbus/local_time.h"
#include "modbus/sensor_registers.h"
#include "schema/log_schema.h"

#include <cstdlib>
#include <regex>
#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

namespace ht2207k::serial {

namespace {

using namespace modbus;

// The length of the UTF-8 sequence at `at`, or 0 when it is none.
std::size_t utf8Length(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    const std::size_t length = lead < 0x80                   ? 1
                               : lead >= 0xC2 && lead < 0xE0 ? 2
                               : lead >= 0xE0 && lead < 0xF0 ? 3
                               : lead >= 0xF0 && lead < 0xF5 ? 4
                                                             : 0;
    if (length == 0 || at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
    // No overlong three- or four-byte forms, no surrogates, nothing beyond U+10FFFF.
    if ((lead == 0xE0 && byte(at + 1) < 0xA0) || (lead == 0xED && byte(at + 1) >= 0xA0) ||
        (lead == 0xF0 && byte(at + 1) < 0x90) || (lead == 0xF4 && byte(at + 1) >= 0x90))
        return 0;
    return length;
}

// A JSON string: quotes, backslashes and control characters escaped, bytes that are no UTF-8
// as U+FFFD, so that the line stays JSON whatever --operator or the port's name hold.
std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8Length(text, at);
        const char c = text[at];
        if (length == 0) {
            out += "\\ufffd";
            ++at;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[(c >> 4) & 0xF];
            out += hex[c & 0xF];
        } else {
            out.append(text.substr(at, length));
        }
        at += length;
    }
    return out + "\"";
}

bool isOffsetRegister(std::uint16_t reg) {
    return reg == kRegTemperatureOffset || reg == kRegHumidityOffset;
}

// A word in its register's units: the offsets in hundredths, two decimals; the rest whole.
std::string valueText(std::uint16_t reg, const std::optional<std::uint16_t>& word) {
    if (!word)
        return "null";
    return isOffsetRegister(reg) ? hundredthsText(fromHundredthsRegister(*word))
                                 : std::to_string(*word);
}

std::string registerText(std::uint16_t reg) {
    const std::uint8_t bytes[] = {static_cast<std::uint8_t>(reg >> 8),
                                  static_cast<std::uint8_t>(reg)};
    std::string hex = hexText(bytes); // "0A 00"
    hex.erase(2, 1);
    return hex;
}

} // namespace

std::string auditLine(const AuditWrite& w) {
    using namespace schema;
    const auto key = [](std::string_view name) { return jsonString(name) + ":"; };
    const bool verified = w.readBack && *w.readBack == w.written;
    return "{" + key(kTime) + jsonString(isoLocalTime(w.time)) + "," + key(kProgram) +
           jsonString(w.program) + "," + key(kOperator) + jsonString(w.operatorName) + "," +
           key(kPort) + jsonString(w.port) + "," + key(kAddress) + std::to_string(w.address) + "," +
           key(kRegister) + jsonString(registerText(w.reg)) + "," + key(kBefore) +
           valueText(w.reg, w.before) + "," + key(kWritten) + valueText(w.reg, w.written) + "," +
           key(kReadBack) + valueText(w.reg, w.readBack) + "," + key(kVerified) +
           (verified ? "true" : "false") + "}";
}

bool isAuditFile(const FileEnds& ends) {
    using namespace schema;
    const std::string text = R"("(?:[^"\\]|\\.)*")";
    const std::string value = R"((?:null|-?\d+(?:\.\d\d)?))";
    const auto key = [](std::string_view name) { return "\"" + std::string(name) + "\":"; };
    // The layout auditLine writes, key by key.
    static const std::regex layout(
        "\\{" + key(kTime) + text + "," + key(kProgram) + text + "," + key(kOperator) + text + "," +
        key(kPort) + text + "," + key(kAddress) + "\\d+," + key(kRegister) + "\"[0-9A-F]{4}\"," +
        key(kBefore) + value + "," + key(kWritten) + value + "," + key(kReadBack) + value + "," +
        key(kVerified) + "(?:true|false)\\}");
    return std::regex_match(ends.lastLine, layout);
}

std::string loginName() {
#ifdef _WIN32
    const char* name = std::getenv("USERNAME");
    return name ? name : "";
#else
    // The user the program runs as: su and sudo change it, a shared terminal does not.
    if (const passwd* me = getpwuid(geteuid()); me && me->pw_name)
        return me->pw_name;
    const char* name = std::getenv("LOGNAME");
    return name ? name : "";
#endif
}

FileError AuditTrail::open(const std::string& path) {
    return m_file.open(path, isAuditFile);
}

bool AuditTrail::append(const AuditWrite& write) {
    return m_file.append(auditLine(write), true);
}

} // namespace ht2207k::serial
