// Reading the logs: the CSV of ht2207k-cli watch and the traffic log of ht2207k --log, as
// they come, damaged or not.

#include "german_locale.h"

#include "trend/log_parser.h"
#include "trend/timestamp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace ht2207k::trend;

// Seven columns and a newline. It opens kThreeRows, so tests get the bare rows with
// substr(kWatchHeader.size()). A row must have as many fields as its header to count.
const std::string kWatchHeader =
    "time,address,temperature_c,humidity_rh,temperature_offset_c,humidity_offset_rh,baud\n";
// There is no address column here, so the parser has to take the station from the bytes.
const std::string kTrafficHeader = "time,direction,bytes,temperature_c,humidity_rh,"
                                   "temperature_offset_c,humidity_offset_rh,baud\n";

// Must stay below kWatchHeader: strings in one source file are initialised in the order they are
// written. The two rows of address 1 stand around the one of address 2, so rows put in the wrong
// series show.
const std::string kThreeRows = kWatchHeader +
                               "2026-12-31T10:15:02.125+01:00,1,25.00,60.00,0.10,-0.10,9600\n"
                               "2026-12-31T10:15:03.125+01:00,2,-12.34,45.67,0.00,0.00,9600\n"
                               "2026-12-31T10:15:04.125+01:00,1,25.50,61.00,0.10,-0.10,19200\n";

// Feeds the whole text at once. With finished false the parser stays as it is while a log is still
// being written: a last line without its newline is neither read nor skipped.
LogParser parsed(const std::string& text, bool finished = true) {
    LogParser parser;
    parser.feed(text);
    if (finished)
        parser.finish();
    return parser;
}

TEST(IsoTime, TheLogsTimesWithTheirOffsets) {
    struct Case {
        const char* text;
        std::optional<Millis> millis;
    };
    // The first three are one instant: 10:15:02.125 less one hour and 04:45:02.125 plus four and a
    // half are both 09:15:02.125 UTC. A time without an offset counts as UTC, and .5 is 500 ms.
    // Seconds are required, a point needs digits after it and an offset its colon.
    const Case cases[] = {
        {"2026-12-31T10:15:02.125+01:00", 1'798'708'502'125},
        {"2026-12-31T09:15:02.125Z", 1'798'708'502'125},
        {"2026-12-31T04:45:02.125-04:30", 1'798'708'502'125},
        {"2026-12-31 09:15:02", 1'798'708'502'000},
        {"1970-01-01T00:00:00.5Z", 500},
        {"2024-02-29T00:00:00Z", 1'709'164'800'000},
        {"2026-13-01T00:00:00Z", std::nullopt},
        // No such day: a damaged line, not the next month's first days.
        {"2026-02-30T00:00:00Z", std::nullopt},
        {"2026-02-29T00:00:00Z", std::nullopt},
        {"2026-04-31T00:00:00Z", std::nullopt},
        {"2026-12-31T10:15", std::nullopt},
        {"2026-12-31T10:15:02.+01:00", std::nullopt},
        {"2026-12-31T10:15:02+0100", std::nullopt},
        {"25.00", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseIsoTime(c.text), c.millis) << c.text;
    // A time is written again as it was, for the report to name a row by it.
    for (const char* text :
         {"2026-12-31T10:15:02.125+01:00", "2026-12-31T04:45:02.125-04:30", "2026-12-31 09:15:02",
          "1970-01-01T00:00:00.5Z", "2026-12-31T09:15:02,125000Z", "9999-12-31T23:59:59Z"}) {
        // Milliseconds alone can't tell +01:00 from Z, or .5 from .500, so parseIsoTime notes the
        // way of writing in the form and writtenTime needs both.
        TimeForm form;
        const std::optional<Millis> millis = parseIsoTime(text, &form);
        // Has to stop the test here, since the next line dereferences the optional.
        ASSERT_TRUE(millis) << text;
        EXPECT_EQ(writtenTime(*millis, form), text);
    }
    EXPECT_EQ(isoUtcTime(1'798'708'502'125), "2026-12-31T09:15:02.125Z");
    // Before 1970 the split into days has to round down. Rounding towards zero would leave -1 ms
    // on 1970-01-01 instead of in the last millisecond of the day before.
    EXPECT_EQ(isoUtcTime(-1), "1969-12-31T23:59:59.999Z");
    EXPECT_EQ(isoUtcTime(1'709'164'800'000), "2024-02-29T00:00:00.000Z");
}

TEST(WatchCsv, EachAddressIsASeriesOfItsOwn) {
    const LogParser log = parsed(kThreeRows);
    EXPECT_EQ(log.kind(), LogKind::WatchCsv);
    EXPECT_EQ(log.rows(), 3u);
    EXPECT_EQ(log.skipped(), 0u);
    ASSERT_EQ(log.series().size(), 2u);
    // A series keeps its rows as parallel vectors: index 1 in temperature, humidity and baud is
    // one row, here the file's third, since the second belongs to address 2.
    const Series& one = log.series()[0];
    EXPECT_EQ(one.address, 1);
    ASSERT_EQ(one.size(), 2u);
    EXPECT_EQ(one.time[0], 1'798'708'502'125);
    EXPECT_DOUBLE_EQ(one.temperature[1], 25.5);
    EXPECT_DOUBLE_EQ(one.humidity[1], 61.0);
    EXPECT_DOUBLE_EQ(one.temperatureOffset[0], 0.1);
    EXPECT_DOUBLE_EQ(one.humidityOffset[0], -0.1);
    EXPECT_EQ(one.baud[1], 19200);
    EXPECT_EQ(log.series()[1].address, 2);
    EXPECT_DOUBLE_EQ(log.series()[1].temperature[0], -12.34);
}

TEST(WatchCsv, DamagedRowsAreSkippedAndCounted) {
    struct Case {
        const char* name;
        std::string row;
    };
    // Each row has one fault and is good otherwise, so only the check for that fault can reject
    // it. The last one ends early but has its newline, so the row after it must still be read.
    const Case cases[] = {
        {"text in a number column", "2026-12-31T10:15:05.125+01:00,1,n/a,61.00,0.10,-0.10,9600\n"},
        {"a column short", "2026-12-31T10:15:05.125+01:00,1,25.00,61.00,0.10,-0.10\n"},
        {"a column more", "2026-12-31T10:15:05.125+01:00,1,25.00,61.00,0.10,-0.10,9600,1\n"},
        {"no time", "yesterday,1,25.00,61.00,0.10,-0.10,9600\n"},
        {"address not a number", "2026-12-31T10:15:05.125+01:00,x,25.00,61.00,0.10,-0.10,9600\n"},
        {"an empty offset", "2026-12-31T10:15:05.125+01:00,1,25.00,61.00,,-0.10,9600\n"},
        {"baud with a decimal", "2026-12-31T10:15:05.125+01:00,1,25.00,61.00,0.10,-0.10,96.5\n"},
        {"number with trailing text",
         "2026-12-31T10:15:05.125+01:00,1,25.00C,61.00,0.10,-0.10,9600\n"},
        {"a cut-off row then a new one", "2026-12-31T10:15:05.125+01:00,1,25.0\n"},
    };
    for (const Case& c : cases) {
        // Three good rows, the damaged one, then the same three without their header: 3 + 3 = 6
        // read, 1 skipped. The second three repeat times already read and still count.
        const LogParser log = parsed(kThreeRows + c.row + kThreeRows.substr(kWatchHeader.size()));
        EXPECT_EQ(log.rows(), 6u) << c.name;
        EXPECT_EQ(log.skipped(), 1u) << c.name;
    }
}

TEST(WatchCsv, ACutOffLastLineIsSkippedOnceTheFileIsDoneAndWaitedForWhileFollowed) {
    const std::string cut = kThreeRows + "2026-12-31T10:15:05.125+01:00,1,25.";
    EXPECT_EQ(parsed(cut).rows(), 3u);
    EXPECT_EQ(parsed(cut).skipped(), 1u);

    // While the file is written, the line is not done yet: its end comes with the next read.
    LogParser following = parsed(cut, false);
    EXPECT_EQ(following.rows(), 3u);
    EXPECT_EQ(following.skipped(), 0u);
    // Joined to the waiting text, 25. and 75 become 25.75, and the newline completes the row
    // without a call to finish().
    following.feed("75,60.00,0.10,-0.10,9600\n");
    EXPECT_EQ(following.rows(), 4u);
    EXPECT_DOUBLE_EQ(following.series()[0].temperature.back(), 25.75);
}

TEST(WatchCsv, AFileReadInPiecesOfAnySizeReadsTheSame) {
    const std::string text =
        kThreeRows + "2026-12-31T10:15:05.125+01:00,1,bad,61.00,0.10,-0.10,9600\n";
    // The cuts fall inside the header, the times and the numbers. The text ends in a newline, so
    // the counts are right without finish().
    for (std::size_t piece = 1; piece <= 17; ++piece) {
        LogParser log;
        for (std::size_t at = 0; at < text.size(); at += piece)
            log.feed(std::string_view(text).substr(at, piece));
        EXPECT_EQ(log.rows(), 3u) << piece;
        EXPECT_EQ(log.skipped(), 1u) << piece;
        ASSERT_EQ(log.series().size(), 2u) << piece;
        EXPECT_DOUBLE_EQ(log.series()[0].temperature[1], 25.5) << piece;
    }
}

// A log followed as it grows, looked at after every row, ends as the same log read whole:
// its rows sorted, the out-of-order ones counted, the stray ones left out, whatever was made
// of the rows while they came.
TEST(WatchCsv, AFollowedLogSettlesAsTheLogReadWhole) {
    std::string text = kWatchHeader;
    const auto add = [&](const char* time, double temperature) {
        text += std::string(time) + ",1," + std::to_string(temperature) + ",50.00,0,0,9600\n";
    };
    char time[40];
    for (int i = 0; i < 40; ++i) {
        std::snprintf(time, sizeof time, "2026-12-31T10:%02d:00Z", i);
        add(time, 20 + i * 0.01);
        if (i == 20)
            add("2025-06-01T00:00:00Z", 99); // a stray, between two rows a minute apart
    }
    // Started again with its clock 30 minutes back, then on past where it was.
    for (int i = 10; i < 50; ++i) {
        // Runs from 10:10:30 to 10:49:30. On the half minute no time equals one of the first run,
        // so the sorted order has no ties.
        std::snprintf(time, sizeof time, "2026-12-31T%02d:%02d:30Z", 10 + i / 60, i % 60);
        add(time, 30 + i * 0.01);
    }
    const LogParser whole = parsed(text);
    ASSERT_EQ(whole.series().size(), 1u);
    // 40 rows of each run. The stray is not in rows(); leftOut() reports it.
    EXPECT_EQ(whole.rows(), 80u);
    EXPECT_EQ(whole.outOfOrder(), 29u); // 10:10:30 to 10:38:30 came after 10:39:00
    ASSERT_EQ(whole.leftOut().size(), 1u);
    EXPECT_EQ(whole.leftOut()[0].line, 23u);
    EXPECT_EQ(whole.leftOut()[0].time, "2025-06-01T00:00:00Z");
    EXPECT_EQ(whole.leftOut()[0].why, LeftOutRow::Why::AwayFromItsRun);
    EXPECT_TRUE(std::is_sorted(whole.series()[0].time.begin(), whole.series()[0].time.end()));

    LogParser following;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at) + 1;
        following.feed(std::string_view(text).substr(at, end - at));
        at = end;
        for (const Series& series : following.series())
            ASSERT_TRUE(std::is_sorted(series.time.begin(), series.time.end())) << at;
    }
    following.finish();
    EXPECT_EQ(following.series()[0].time, whole.series()[0].time);
    // Equal times alone wouldn't show a sort that moved the times and left the readings behind.
    EXPECT_EQ(following.series()[0].temperature, whole.series()[0].temperature);
    EXPECT_EQ(following.outOfOrder(), whole.outOfOrder());
    ASSERT_EQ(following.leftOut().size(), 1u);
    EXPECT_EQ(following.leftOut()[0].line, 23u);
}

TEST(WatchCsv, ALineLongerThanTheLimitIsSkippedAndCountedInPiecesOfAnySize) {
    const std::string rows = kThreeRows.substr(kWatchHeader.size());
    const std::string longest(LogParser::kMaxLine, 'x');
    // A good row behind blanks that the time field would lose: too long all the same.
    const std::string padded =
        std::string(LogParser::kMaxLine, ' ') + rows.substr(0, rows.find('\n'));
    struct Case {
        const char* name;
        std::string text;
        std::size_t rows, skipped;
        LogKind kind;
    };
    // A line exactly at the limit is still read and fails as a damaged row; one more x makes it
    // too long, and either way it is one skip. In the last case the long line comes before the
    // header: the kind becomes Other, and the good header and rows after it are not read.
    const Case cases[] = {
        {"a long line between rows", kThreeRows + longest + "x\n" + rows, 6, 1, LogKind::WatchCsv},
        {"a long row that would read", kThreeRows + padded + "\n" + rows, 6, 1, LogKind::WatchCsv},
        {"one at the limit is a damaged row", kThreeRows + longest + "\n" + rows, 6, 1,
         LogKind::WatchCsv},
        {"the last line, cut off", kThreeRows + longest + "x", 3, 1, LogKind::WatchCsv},
        {"a first line that long is no header", longest + "x\n" + kThreeRows, 0, 0, LogKind::Other},
    };
    for (const Case& c : cases) {
        // A long line may come in over many feeds and must be counted once, not once per piece.
        for (const std::size_t piece : {std::size_t{1000}, std::size_t{65536}, c.text.size()}) {
            LogParser log;
            for (std::size_t at = 0; at < c.text.size(); at += piece)
                log.feed(std::string_view(c.text).substr(at, piece));
            log.finish();
            EXPECT_EQ(log.rows(), c.rows) << c.name << ", " << piece;
            EXPECT_EQ(log.skipped(), c.skipped) << c.name << ", " << piece;
            EXPECT_EQ(log.kind(), c.kind) << c.name << ", " << piece;
        }
    }
}

TEST(WatchCsv, AFileStartedAgainKeepsTheRowsReadAndMayBringAHeader) {
    const std::string rows = kThreeRows.substr(kWatchHeader.size());
    const std::string other = "time,address,temperature_c,humidity_rh\n"
                              "2026-12-31T10:16:00.000+01:00,3,20.00,40.00\n";
    struct Case {
        const char* name;
        std::string after;
        std::size_t rows, skipped;
    };
    const Case cases[] = {
        {"rotated: the same header and rows", kThreeRows, 6, 0},
        {"cut back in place: rows go on", rows, 6, 0},
        {"another header", other, 4, 0},
        {"a half line left over is cut off", "", 3, 1},
    };
    for (const Case& c : cases) {
        LogParser log = parsed(kThreeRows, false);
        // Leaves a line open across the restart. Its end will not come, so it has to count as
        // skipped and not be joined to the new file's first line. No finish() follows, so it must
        // be settled without one.
        if (c.after.empty())
            log.feed("2026-12-31T10:15:05.125+01:00,1,25.");
        log.restart();
        log.feed(c.after);
        EXPECT_EQ(log.rows(), c.rows) << c.name;
        EXPECT_EQ(log.skipped(), c.skipped) << c.name;
        EXPECT_EQ(log.kind(), LogKind::WatchCsv) << c.name;
    }
}

TEST(WatchCsv, WindowsLineEndsAndARepeatedHeader) {
    std::string text = kThreeRows + kThreeRows; // two runs appended: the header again
    std::string crlf;
    for (const char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // With a carriage return left on, the last field would be 9600 and a stray character. A header
    // met again is neither a row nor a skip.
    for (const std::string& t : {text, crlf}) {
        const LogParser log = parsed(t);
        EXPECT_EQ(log.rows(), 6u);
        EXPECT_EQ(log.skipped(), 0u);
    }
}

TEST(WatchCsv, AFileOfAnotherKindIsNotRead) {
    const LogParser log = parsed("a,b,c\n1,2,3\n");
    // Other means a first line came and was no known header; Unknown, for the empty text, that
    // there was no line to judge by.
    EXPECT_EQ(log.kind(), LogKind::Other);
    EXPECT_EQ(log.rows(), 0u);
    EXPECT_EQ(parsed("").kind(), LogKind::Unknown);
    // A header whose newline has not come yet is still recognised once the file is done.
    EXPECT_EQ(parsed(kWatchHeader.substr(0, kWatchHeader.size() - 1)).kind(), LogKind::WatchCsv);
}

TEST(WatchCsv, ACommaDecimalDesktopReadsTheSameNumbers) {
    const std::string dir = germanLocaleDir();
    if (dir.empty())
        GTEST_SKIP() << "localedef cannot build " << kGermanLocale << " (the locales package)";
    // The C library looks for locales in LOCPATH, so it has to be set before setlocale.
    setenv("LOCPATH", dir.c_str(), 1);
    ASSERT_NE(std::setlocale(LC_ALL, kGermanLocale), nullptr);
    // The locale is in force: the C library itself now reads "25,5" as a number.
    EXPECT_DOUBLE_EQ(std::strtod("25,5", nullptr), 25.5);
    const LogParser log = parsed(kThreeRows);
    // Back to the C locale before the checks: it belongs to the whole process, and the tests after
    // this one would inherit it.
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
    EXPECT_EQ(log.rows(), 3u);
    EXPECT_EQ(log.skipped(), 0u);
    EXPECT_DOUBLE_EQ(log.series()[0].temperature[1], 25.5);
    EXPECT_DOUBLE_EQ(log.series()[0].humidityOffset[0], -0.1);
}

TEST(TrafficLog, RepliesWithValuesAreTheReadingsAndTheStationIsTheFirstByte) {
    const std::string text =
        kTrafficHeader +
        // A request and its reply.
        "2026-12-31T10:15:02.000+01:00,TX,01 03 00 00 00 05 85 C9,,,,,\n"
        "2026-12-31T10:15:02.030+01:00,RX,01 03 0A 09 C4 17 70 00 0A FF F6 25 80 F4 "
        "66,25.00,60.00,0.10,-0.10,9600\n"
        // Two requests nobody answered.
        "2026-12-31T10:15:03.000+01:00,TX,07 03 00 00 00 05 84 6F,,,,,\n"
        "2026-12-31T10:15:04.000+01:00,TX,07 03 00 00 00 05 84 6F,,,,,\n"
        // Station 7 answers; a value the window showed with a comma is quoted.
        "2026-12-31T10:15:05.030+01:00,RX,07 03 0A 09 D8 17 70 00 00 00 00 25 80 00 "
        "00,\"25,20\",60.00,0.00,0.00,9600\n"
        // A write's echo: shown in hex, no values.
        "2026-12-31T10:15:06.000+01:00,TX,01 06 0A 00 00 32 8A 0F,,,,,\n"
        "2026-12-31T10:15:06.030+01:00,RX,01 06 0A 00 00 32 8A 0F,,,,,\n"
        // A reply with values whose bytes are not hex, and an unknown direction.
        "2026-12-31T10:15:07.030+01:00,RX,zz 03,25.00,60.00,0.10,-0.10,9600\n"
        "2026-12-31T10:15:08.030+01:00,XX,01 03,25.00,60.00,0.10,-0.10,9600\n";
    const LogParser log = parsed(text);
    EXPECT_EQ(log.kind(), LogKind::TrafficLog);
    EXPECT_EQ(log.rows(), 2u);
    EXPECT_EQ(log.skipped(), 2u);
    // Three read requests, the write and its echo. Lines without values are normal traffic and
    // must not count as skipped; the two skipped are the bytes that are not hex and the direction
    // XX.
    EXPECT_EQ(log.otherLines(), 5u);
    ASSERT_EQ(log.series().size(), 2u);
    EXPECT_EQ(log.series()[0].address, 1);
    EXPECT_DOUBLE_EQ(log.series()[0].temperature[0], 25.0);
    EXPECT_EQ(log.series()[0].time[0], 1'798'708'502'030);
    EXPECT_EQ(log.series()[1].address, 7);
    // The quotes keep 25,20 one field, and its comma is read as the decimal point.
    EXPECT_DOUBLE_EQ(log.series()[1].temperature[0], 25.2);
}

} // namespace
