#pragma once

#include "trend/series.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ht2207k::trend {

// What a log file turned out to be, from its first line.
enum class LogKind {
    Unknown,    // no complete first line yet
    WatchCsv,   // ht2207k-cli watch -f csv
    TrafficLog, // ht2207k --log: only its reply lines with values are readings
    Other,      // neither header: nothing in it is read
};

// Reads a log as it comes, in chunks of any size (a file being written is read again from
// where the last read ended). A line is taken when its newline has come; a malformed line is
// skipped and counted, never fatal, and so is one longer than kMaxLine, of which no more
// than that is ever held. Each address becomes a series of its own.
class LogParser {
public:
    static constexpr std::size_t kMaxLine = 64 * 1024;

    void feed(std::string_view bytes);
    // The file is complete: a last line without a newline was cut off, and is skipped.
    void finish();
    // What follows comes from the start of a file again (rotated, or cut back to nothing):
    // the line left unfinished was cut off, and the next line may be a header of its own.
    // The rows read so far stay.
    void restart();

    LogKind kind() const { return m_kind; }
    std::size_t rows() const { return m_rows; }
    std::size_t skipped() const { return m_skipped; }
    // Lines of a traffic log that are not readings: requests, and replies without values.
    std::size_t otherLines() const { return m_other; }
    // In the order the addresses first appear.
    const std::vector<Series>& series() const { return m_series; }

private:
    // Column positions from the header; -1 where it has none.
    struct Columns {
        int time = -1, address = -1, direction = -1, bytes = -1, temperature = -1, humidity = -1,
            temperatureOffset = -1, humidityOffset = -1, baud = -1;
        std::size_t count = 0;
    };

    // One row's readings, as Series::append takes them.
    struct RowValues {
        Millis time;
        double temperature, humidity, temperatureOffset, humidityOffset;
        int baud;
    };

    static Columns columnsOf(const std::vector<std::string_view>& fields);
    // What a file with these columns is: Other where they make no header of ours.
    static LogKind kindOf(const Columns& columns);

    void line(std::string_view text);
    void tooLong();
    // Takes `text` as the header when it is one.
    bool header(std::string_view text);
    // Takes a row; false when it is damaged.
    bool row(std::string_view text);
    // Of the row just split:
    std::string_view field(int column) const;
    bool isTraffic() const;                     // a traffic log's line that is no reading
    std::optional<int> rowAddress() const;      // the sensor's, else damaged
    std::optional<RowValues> rowValues() const; // else damaged
    Series& seriesFor(int address);

    LogKind m_kind = LogKind::Unknown;
    std::string m_pending;      // a line whose newline has not come yet
    bool m_tooLong = false;     // the line coming is longer than kMaxLine: dropped to its end
    bool m_mayBeHeader = false; // the next line starts a file again
    std::string m_headerLine;
    Columns m_columns;
    std::size_t m_rows = 0;
    std::size_t m_skipped = 0;
    std::size_t m_other = 0;
    std::vector<Series> m_series;
    std::vector<std::string_view> m_fields;
    std::vector<std::string> m_store; // quoted fields, unquoted
};

} // namespace ht2207k::trend
