#include "trend/log_parser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace ht2207k::trend {

namespace {

constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

// RFC 4180 fields. Only a field in quotes is copied (into `store`); the rest are views.
void splitFields(std::string_view line, std::vector<std::string_view>& fields,
                 std::vector<std::string>& store) {
    fields.clear();
    if (line.find('"') == std::string_view::npos) {
        std::size_t start = 0;
        for (std::size_t comma; (comma = line.find(',', start)) != std::string_view::npos;
             start = comma + 1)
            fields.push_back(line.substr(start, comma - start));
        fields.push_back(line.substr(start));
        return;
    }
    store.clear();
    store.emplace_back();
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                store.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                store.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            store.emplace_back();
        } else {
            store.back() += c;
        }
    }
    for (const std::string& field : store)
        fields.push_back(field);
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// A number with a point, or a comma where a quoted field kept one ("25,50"); never the
// process's locale, so a German desktop reads the same file the same way.
bool number(std::string_view text, double& value) {
    text = trimmed(text);
    if (text.empty())
        return false;
    char buffer[48];
    if (text.size() >= sizeof buffer)
        return false;
    std::copy(text.begin(), text.end(), buffer);
    std::replace(buffer, buffer + text.size(), ',', '.');
    const char* begin = buffer[0] == '+' ? buffer + 1 : buffer;
    const auto [end, ec] = std::from_chars(begin, buffer + text.size(), value);
    return ec == std::errc{} && end == buffer + text.size() && std::isfinite(value);
}

bool integer(std::string_view text, int& value) {
    text = trimmed(text);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc{} && end == text.data() + text.size();
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

void LogParser::feed(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t newline = bytes.find('\n');
        if (newline == std::string_view::npos) {
            m_pending.append(bytes);
            return;
        }
        if (m_pending.empty()) {
            line(bytes.substr(0, newline));
        } else {
            m_pending.append(bytes.substr(0, newline));
            line(m_pending);
            m_pending.clear();
        }
        bytes.remove_prefix(newline + 1);
    }
}

void LogParser::finish() {
    if (m_pending.empty())
        return;
    // A header without its newline is still the header; a row without one was cut off.
    if (m_kind == LogKind::Unknown)
        line(m_pending);
    else if (m_kind == LogKind::WatchCsv || m_kind == LogKind::TrafficLog)
        ++m_skipped;
    m_pending.clear();
}

void LogParser::line(std::string_view text) {
    if (text.ends_with('\r'))
        text.remove_suffix(1);
    if (m_kind == LogKind::Unknown) {
        m_kind = header(text) ? m_kind : LogKind::Other;
        m_headerLine = text;
        return;
    }
    if (m_kind == LogKind::Other || text.empty() || text == m_headerLine)
        return;
    if (!row(text))
        ++m_skipped;
}

bool LogParser::header(std::string_view text) {
    splitFields(text, m_fields, m_store);
    m_columns = m_fields.size();
    auto column = [this](std::string_view name) {
        const auto at = std::find(m_fields.begin(), m_fields.end(), name);
        return at == m_fields.end() ? -1 : static_cast<int>(at - m_fields.begin());
    };
    m_time = column("time");
    m_address = column("address");
    m_direction = column("direction");
    m_bytes = column("bytes");
    m_temperature = column("temperature_c");
    m_humidity = column("humidity_rh");
    m_temperatureOffset = column("temperature_offset_c");
    m_humidityOffset = column("humidity_offset_rh");
    m_baud = column("baud");
    if (m_time < 0 || m_temperature < 0 || m_humidity < 0)
        return false;
    if (m_address >= 0)
        m_kind = LogKind::WatchCsv;
    else if (m_direction >= 0 && m_bytes >= 0)
        m_kind = LogKind::TrafficLog;
    else
        return false;
    return true;
}

bool LogParser::row(std::string_view text) {
    splitFields(text, m_fields, m_store);
    if (m_fields.size() != m_columns)
        return false;
    int address = 0;
    if (m_kind == LogKind::TrafficLog) {
        const std::string_view direction = trimmed(m_fields[m_direction]);
        // Requests, and replies the window did not show as a reading (an echo, an address),
        // are traffic, not readings.
        if (direction == "TX" || (direction == "RX" && trimmed(m_fields[m_temperature]).empty())) {
            ++m_other;
            return true;
        }
        if (direction != "RX")
            return false;
        // The station is the reply's first byte.
        const std::string_view bytes = trimmed(m_fields[m_bytes]);
        if (bytes.size() < 2 || hexDigit(bytes[0]) < 0 || hexDigit(bytes[1]) < 0)
            return false;
        address = hexDigit(bytes[0]) * 16 + hexDigit(bytes[1]);
    } else if (!integer(m_fields[m_address], address) || address < 0 || address > 255) {
        return false;
    }
    const std::optional<Millis> time = parseIsoTime(trimmed(m_fields[m_time]));
    double temperature, humidity;
    if (!time || !number(m_fields[m_temperature], temperature) ||
        !number(m_fields[m_humidity], humidity))
        return false;
    // The offsets and the baud rate are optional columns, but a row that has them holds
    // numbers there: anything else is a damaged row.
    double temperatureOffset = kNoValue, humidityOffset = kNoValue;
    int baud = 0;
    if ((m_temperatureOffset >= 0 && !number(m_fields[m_temperatureOffset], temperatureOffset)) ||
        (m_humidityOffset >= 0 && !number(m_fields[m_humidityOffset], humidityOffset)) ||
        (m_baud >= 0 && (!integer(m_fields[m_baud], baud) || baud < 0)))
        return false;
    seriesFor(address).append(*time, temperature, humidity, temperatureOffset, humidityOffset,
                              baud);
    ++m_rows;
    return true;
}

Series& LogParser::seriesFor(int address) {
    for (Series& series : m_series)
        if (series.address == address)
            return series;
    m_series.push_back(Series{address, {}, {}, {}, {}, {}, {}});
    return m_series.back();
}

} // namespace ht2207k::trend
