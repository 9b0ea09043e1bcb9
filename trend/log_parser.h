#pragma once

#include "trend/series.h"

#include <cstddef>
#include <cstdint>
#include <limits>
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

// A row whose time cannot be the log's own, left out of its series and named.
struct LeftOutRow {
    enum class Why {
        BeforeYear2000,
        AfterTheFile,   // more than a day past the file's modification time
        AwayFromItsRun, // a few rows far in time from the rows around them
    };
    std::size_t line = 0; // from 1, the header included
    int address = 0;
    std::string time; // as written
    Why why = Why::BeforeYear2000;
};

// Reads a log as it comes, in chunks of any size (a file being written is read again from
// where the last read ended). A line is taken when its newline has come; a malformed line is
// skipped and counted, never fatal, and so is one longer than kMaxLine, of which no more
// than that is ever held. Each address becomes a series of its own, sorted by time (rows of
// equal time in the file's order), without the rows whose time is implausible (time_runs.h).
class LogParser {
public:
    static constexpr std::size_t kMaxLine = 64 * 1024;

    // Rows later than this are left out (the file's modification time and a day); none
    // until it is given.
    void setLatest(Millis latest) { m_latest = latest; }

    void feed(std::string_view bytes);
    // The file is complete: a last line without a newline was cut off, and is skipped.
    void finish();
    // What follows comes from the start of a file again (rotated, or cut back to nothing):
    // the line left unfinished was cut off, and the next line may be a header of its own.
    // The rows read so far stay.
    void restart();

    LogKind kind() const { return m_kind; }
    // The readings in the series.
    std::size_t rows() const;
    std::size_t skipped() const { return m_skipped; }
    // Lines of a traffic log that are not readings: requests, and replies without values.
    std::size_t otherLines() const { return m_other; }
    // Every line taken so far, whatever became of it: what a follower tells growth by.
    std::size_t linesTaken() const { return m_linesTaken; }
    // Readings whose time is earlier than one the file gave before them (a clock stepped
    // back, two runs appended): sorted into place, and counted.
    std::size_t outOfOrder() const;
    // In line order.
    std::vector<LeftOutRow> leftOut() const;
    // In the order the addresses first appear.
    const std::vector<Series>& series() const;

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
        TimeForm form;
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
    // The rows of one address as the file gave them, and what was made of them.
    struct RawSeries {
        Series rows;
        std::vector<std::uint32_t> lines;
        std::vector<TimeForm> forms;
        std::size_t settled = 0;    // rows looked at so far
        std::size_t screenedAt = 0; // rows when the runs were last looked at whole
        Millis runGap = 0;
        std::vector<std::size_t> strays;
        std::size_t outOfOrder = 0;
    };
    std::size_t seriesFor(int address);
    // Brings the sorted series up to the rows taken.
    void settle() const;
    void settle(RawSeries& raw, Series& out) const;

    LogKind m_kind = LogKind::Unknown;
    std::string m_pending;      // a line whose newline has not come yet
    bool m_tooLong = false;     // the line coming is longer than kMaxLine: dropped to its end
    bool m_mayBeHeader = false; // the next line starts a file again
    std::string m_headerLine;
    Columns m_columns;
    std::size_t m_skipped = 0;
    std::size_t m_other = 0;
    std::size_t m_linesTaken = 0;
    std::size_t m_line = 0; // of the file now being read
    Millis m_latest = std::numeric_limits<Millis>::max();
    std::vector<LeftOutRow> m_leftOut; // by their time alone, as they came
    mutable std::vector<RawSeries> m_raw;
    mutable std::vector<Series> m_series;
    std::vector<std::string_view> m_fields;
    std::vector<std::string> m_store; // quoted fields, unquoted
};

} // namespace ht2207k::trend
