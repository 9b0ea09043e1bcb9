// The trend's statistics on synthetic series whose truth is known.

#include "trend/analysis.h"
#include "trend/bounds.h"
#include "trend/decimate.h"
#include "trend/events.h"
#include "trend/line_breaks.h"
#include "trend/reference_join.h"
#include "trend/report.h"
#include "trend/statistics.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <random>

namespace {

using namespace ht2207k::trend;

// Checks the trend calculations on data whose right answers can be worked out by hand: drift,
// settling time, joining with a reference, decimation, line breaks, sensor events, limits and the
// JSON report. makeSeries turns functions of the elapsed hours into parallel columns, an index
// range picks the rows to look at, and the results are compared with closed-form values.
// Decimation and LineBreaks keep state between calls, so they are fed growing data and held to a
// stateless full pass at each step. The report test runs from CSV text through parsing and
// analysis to JSON and broken limits. Each test builds its own data.
constexpr Millis kStart = 1'798'675'200'000; // 2026-12-31T00:00:00Z
constexpr Millis kMinute = 60'000;

// Readings every `step` from kStart, temperature and humidity from the functions of the
// hours since the start.
template <typename T, typename H>
Series makeSeries(int rows, Millis step, T temperature, H humidity, Millis shift = 0) {
    // The hours passed to the functions leave `shift` out: row i has the same values whatever the
    // shift, and only its time moves. For each row temperature is called before humidity, which
    // fixes the order of draws when both functions share a random generator.
    Series s;
    for (int i = 0; i < rows; ++i) {
        const Millis t = kStart + shift + i * step;
        const double hours = static_cast<double>(i * step) / 3'600'000.0;
        s.time.push_back(t);
        s.temperature.push_back(temperature(hours));
        s.humidity.push_back(humidity(hours));
        // Constant offsets and baud give no sensor events; a test that wants events overwrites
        // these columns.
        s.temperatureOffset.push_back(0);
        s.humidityOffset.push_back(0);
        s.baud.push_back(9600);
    }
    return s;
}

// Removes the rows from `from` up to but not including `to`, on a copy of the series. It needs
// from <= to <= the number of rows.
Series withoutRows(Series s, std::size_t from, std::size_t to) {
    const auto drop = [&](auto& column) {
        column.erase(column.begin() + static_cast<long>(from),
                     column.begin() + static_cast<long>(to));
    };
    // The columns belong together by index, so each one must lose the same rows. A column left out
    // would pair later times with the wrong readings.
    drop(s.time);
    drop(s.temperature);
    drop(s.humidity);
    drop(s.temperatureOffset);
    drop(s.humidityOffset);
    drop(s.baud);
    return s;
}

TEST(Drift, TwentyFourHoursAtOneRowAMinuteGiveTheSlopeAndTheMean) {
    // A fixed seed repeats the generator's sequence on each run. The normal distribution's
    // algorithm is left to the standard library, though, so the exact noise can differ between
    // platforms and the checks need tolerances.
    std::mt19937 random(20261231);
    std::normal_distribution<double> noise(0, 0.05);
    const Series s = makeSeries(
        24 * 60, kMinute, [&](double h) { return 25.0 + 0.20 * h / 24 + noise(random); },
        [&](double h) { return 50.0 - 1.0 * h / 24 + noise(random); });
    const SeriesStats stats = seriesStats(s, wholeOf(s));
    EXPECT_EQ(stats.temperature.count, 1440u);
    // The slope's standard error is the noise over sqrt(rows) over the spread of the times in
    // days: 0.05 / sqrt(1440) / sqrt(1 / 12), about 0.0046. The tolerance of 0.01 is a little over
    // twice that.
    EXPECT_NEAR(stats.temperature.driftPer24h, 0.20, 0.01);
    // The true mean of a straight line is its value halfway: 25 + 0.20 * (1439 / 2) / 1440.
    EXPECT_NEAR(stats.temperature.mean, 25.0 + 0.20 * 719.5 / 1440, 0.005);
    // Independent variances add: 0.0025 from the noise and 0.2² / 12 = 0.0033 from a ramp spread
    // evenly over 0.2, so the expected value is about 0.076. The deviation is taken around the
    // mean, not around the fitted line.
    EXPECT_NEAR(stats.temperature.std, std::sqrt(0.05 * 0.05 + 0.2 * 0.2 / 12), 0.005);
    EXPECT_NEAR(stats.humidity.driftPer24h, -1.0, 0.01);
    EXPECT_NEAR(stats.humidity.mean, 50.0 - 719.5 / 1440, 0.005);
}

TEST(Drift, ASteadySeriesHasNoneAndOneReadingHasNoValue) {
    const Series steady = makeSeries(
        100, kMinute, [](double) { return 21.5; }, [](double) { return 40.0; });
    // Near zero this comparison leaves no practical room for rounding, so the equal readings must
    // cancel out in the fit.
    EXPECT_DOUBLE_EQ(seriesStats(steady, wholeOf(steady)).temperature.driftPer24h, 0.0);
    const Series one = makeSeries(
        1, kMinute, [](double) { return 21.5; }, [](double) { return 40.0; });
    const SeriesStats stats = seriesStats(one, wholeOf(one));
    EXPECT_EQ(stats.temperature.count, 1u);
    EXPECT_DOUBLE_EQ(stats.temperature.mean, 21.5);
    // One reading leaves n - 1 = 0 to divide by, and a single time gives no slope. NaN marks both
    // as having no value, where 0 would read as a perfectly steady sensor.
    EXPECT_TRUE(std::isnan(stats.temperature.std));
    EXPECT_TRUE(std::isnan(stats.temperature.driftPer24h));
    // The empty range differs from one reading: here even the mean is NaN, and the count of 0
    // tells the two apart.
    const SeriesStats none = seriesStats(one, {0, 0});
    EXPECT_EQ(none.temperature.count, 0u);
    EXPECT_TRUE(std::isnan(none.temperature.mean));
}

TEST(Statistics, CountMeanMinMaxAndSampleStd) {
    const std::vector<Millis> time{0, 3'600'000, 7'200'000, 10'800'000};
    const std::vector<double> values{2, 4, 4, 6};
    const QuantityStats q = quantityStats(time, values, 0.1);
    EXPECT_EQ(q.count, 4u);
    EXPECT_DOUBLE_EQ(q.mean, 4);
    EXPECT_DOUBLE_EQ(q.min, 2);
    EXPECT_DOUBLE_EQ(q.max, 6);
    // The deviations -2, 0, 0, 2 have squares summing to 8, divided by n - 1 = 3. Dividing by n
    // would give sqrt(2).
    EXPECT_DOUBLE_EQ(q.std, std::sqrt(8.0 / 3));
    // Least squares through (0, 2), (1, 4), (2, 4), (3, 6): 1.2 an hour; the residuals -0.2,
    // 0.6, -0.6, 0.2 give the slope a standard error of sqrt(0.8 / 2 / 5) an hour.
    EXPECT_NEAR(q.driftPer24h, 24 * 1.2, 1e-9);
    // The squared residuals sum to 0.8, the line's two parameters leave 4 - 2 = 2 degrees of
    // freedom, and the squared distances of the hours from 1.5 sum to 5. That is about 0.283 an
    // hour, or 6.79 per 24 h.
    EXPECT_NEAR(q.driftSePer24h, 24 * std::sqrt(0.8 / 2 / 5), 1e-9);
}

TEST(Statistics, TheRangeInViewIsWhatCounts) {
    // Two hours at 20 °C, then two at 30 °C: the second half alone has mean 30 and no drift.
    const Series s = makeSeries(
        240, kMinute, [](double h) { return h < 2 ? 20.0 : 30.0; }, [](double) { return 50.0; });
    // rangeOf takes in both end times: minutes 120 to 239 are 120 rows. The row at minute 120 is
    // already at 30.0, so none of the colder half gets in.
    const SeriesStats second =
        seriesStats(s, rangeOf(s, kStart + 120 * kMinute, kStart + 239 * kMinute));
    EXPECT_EQ(second.temperature.count, 120u);
    EXPECT_DOUBLE_EQ(second.temperature.mean, 30.0);
    EXPECT_DOUBLE_EQ(second.temperature.driftPer24h, 0.0);
}

// One temperature curve and its expected settling time, counted in seconds from the first reading.
// An empty `seconds` means the series never settles, which differs from 0, settled from the start.
// The curve is a plain function pointer, so the lambdas that fill it cannot capture anything.
struct SettlingCase {
    const char* name;
    double (*temperature)(double hours);
    std::optional<double> seconds;
};

TEST(Settling, TheFirstTimeAfterWhichEveryReadingStaysInTheBand) {
    const SettlingCase cases[] = {
        // A step from 30 to 25 at 2 h: settled from the first reading at 25.
        {"step", [](double h) { return h < 2 ? 30.0 : 25.0; }, 2 * 3600.0},
        // 25.08 is inside ±0.1 of the final hour's 25.0; 25.2 at 3 h is not.
        {"late excursion",
         [](double h) { return h > 2.99 && h < 3.01 ? 25.2 : (h < 1 ? 25.08 : 25.0); },
         3.0 * 3600 + 60},
        {"always inside", [](double) { return 25.0; }, 0.0},
        // The last reading is outside the band of the final hour: not settled.
        {"not settled", [](double h) { return h >= 4.98 ? 26.0 : 25.0; }, std::nullopt},
        // On the edge, 0.1 in hundredths, is inside, above the mean and below it, though in
        // floating point 20.10 - 20.00 and 25.00 - 24.90 are both just over 0.1.
        {"on the edge above", [](double h) { return h < 1 ? 20.10 : 20.00; }, 0.0},
        {"on the edge below", [](double h) { return h < 1 ? 24.90 : 25.00; }, 0.0},
        // A final hour of 25.07, whose mean in floating point is 25.069999999999993.
        {"on the edge of a sum", [](double h) { return h < 1 ? 25.17 : 25.07; }, 0.0},
        // A hundredth past the edge is outside.
        {"past the edge", [](double h) { return h < 1 ? 20.11 : 20.00; }, 3600.0},
    };
    for (const SettlingCase& c : cases) {
        // 300 rows run from 0 h to 4.983 h. The late excursion therefore hits one row, minute 180,
        // and settling starts at the next: 181 * 60 = 10 860 s. In the unsettled case just the
        // last row, minute 299, reads 26.0; it lifts the final hour's mean by under 0.02 and stays
        // far outside the band.
        const Series s = makeSeries(300, kMinute, c.temperature, [](double) { return 50.0; });
        // Comparing the optionals covers both outcomes, since two empty ones are equal. Whole
        // minutes in seconds are exact in a double, so no tolerance is needed.
        EXPECT_EQ(seriesStats(s, wholeOf(s)).temperature.settlingSeconds, c.seconds) << c.name;
    }
}

TEST(Settling, HumidityHasItsWiderBand) {
    // 0.4 %RH off the final mean is settled for humidity, 0.4 °C would not be for temperature.
    const Series s = makeSeries(
        180, kMinute, [](double h) { return h < 1 ? 25.4 : 25.0; },
        [](double h) { return h < 1 ? 50.4 : 50.0; });
    // Both quantities are 0.4 off for the first 60 rows and steady after that. Temperature settles
    // at row 60, 3600 s in, while humidity counts as settled from row 0, so a band shared by the
    // two would fail one of the checks below.
    const SeriesStats stats = seriesStats(s, wholeOf(s));
    EXPECT_EQ(stats.temperature.settlingSeconds, 3600.0);
    EXPECT_EQ(stats.humidity.settlingSeconds, 0.0);
}

TEST(Reference, AReferenceShiftedBy20SecondsJoinsWithoutLoss) {
    const Series sensor = makeSeries(
        24 * 60, kMinute, [](double h) { return 25.3 + 0.01 * h; }, [](double) { return 51.0; });
    const Series reference = makeSeries(
        24 * 60, kMinute, [](double) { return 25.0; }, [](double) { return 50.0; }, 20'000);
    // Each sensor row has a reference row 20 s after it and, from the second on, one 40 s before
    // it. The later one is within 30 s, so all 1440 rows find a partner.
    const ReferenceStats stats = joinReference(sensor, wholeOf(sensor), reference);
    EXPECT_EQ(stats.joined, 1440u);
    EXPECT_EQ(stats.gaps, 0u);
    // The error is sensor minus reference: 0.3 at the start, growing by 0.01 an hour. Its mean is
    // the value halfway, at 719.5 / 60 = 11.99 h, about 0.42; its largest is at the last row,
    // about 0.54; its drift is 24 * 0.01.
    EXPECT_NEAR(stats.temperature.meanError, 0.3 + 0.01 * 719.5 / 60, 1e-9);
    EXPECT_NEAR(stats.temperature.maxAbsError, 0.3 + 0.01 * 1439 / 60, 1e-9);
    EXPECT_NEAR(stats.temperature.errorDriftPer24h, 0.24, 1e-9);
    EXPECT_NEAR(stats.humidity.meanError, 1.0, 1e-9);
    EXPECT_NEAR(stats.humidity.errorDriftPer24h, 0.0, 1e-9);
}

TEST(Reference, ATwoMinuteGapIsCountedNotInterpolated) {
    const Series sensor = makeSeries(
        60, kMinute, [](double) { return 25.0; }, [](double) { return 50.0; });
    // The reference misses minutes 30 and 31: the readings there have none within 30 s.
    const Series reference =
        withoutRows(makeSeries(
                        60, kMinute, [](double) { return 24.0; }, [](double) { return 49.0; }),
                    30, 32);
    const ReferenceStats stats = joinReference(sensor, wholeOf(sensor), reference);
    // The nearest reference rows to minutes 30 and 31 are 60 s away. The reference is constant, so
    // interpolating across the hole would give the same errors as below; the counts are what would
    // give it away.
    EXPECT_EQ(stats.gaps, 2u);
    EXPECT_EQ(stats.joined, 58u);
    EXPECT_DOUBLE_EQ(stats.temperature.meanError, 1.0);
    EXPECT_DOUBLE_EQ(stats.humidity.maxAbsError, 1.0);
}

TEST(Reference, ThirtySecondsApartJoinAndThirtyOneDoNot) {
    const Series sensor = makeSeries(
        1, kMinute, [](double) { return 25.0; }, [](double) { return 50.0; });
    // The limit of 30 s is inclusive and holds on both sides of the reading. The single sensor row
    // is either joined or a gap, which is why the gaps are 1 - joined.
    for (const auto& [shift, joined] : {std::pair{30'000, 1u}, std::pair{-30'000, 1u},
                                        std::pair{31'000, 0u}, std::pair{-31'000, 0u}}) {
        const Series reference = makeSeries(
            1, kMinute, [](double) { return 24.5; }, [](double) { return 50.0; }, shift);
        const ReferenceStats stats = joinReference(sensor, wholeOf(sensor), reference);
        EXPECT_EQ(stats.joined, joined) << shift;
        EXPECT_EQ(stats.gaps, 1u - joined) << shift;
    }
}

TEST(Reference, TheNearestRowIsTheOneJoined) {
    const Series sensor = makeSeries(
        1, kMinute, [](double) { return 25.0; }, [](double) { return 50.0; });
    Series reference = makeSeries(
        3, 10'000, [](double h) { return 20.0 + h * 360; }, [](double) { return 50.0; }, -12'000);
    // Rows at -12 s (20.0), -2 s (21.0) and +8 s (22.0): the one 2 s before is nearest.
    const ReferenceStats stats = joinReference(sensor, wholeOf(sensor), reference);
    ASSERT_EQ(stats.joined, 1u);
    // 25.0 - 21.0 = 4.0. Joining the row before that would give 5.0, and the next row after the
    // reading 3.0.
    EXPECT_NEAR(stats.temperature.meanError, 4.0, 1e-9);
}

// Each column keeps at most its lowest and its highest row. In the last check the grid covers rows
// 50 to 60 in 10 columns: the two end columns also take the rows outside and give 2 each, the
// eight between hold one row each, and 2 + 8 + 2 = 12.
TEST(Decimation, TwoPointsAPixelColumnAtMostAndTheSpikeStays) {
    std::vector<Millis> time;
    std::vector<double> values;
    for (int i = 0; i < 604'800; ++i) {
        time.push_back(kStart + i * 1000LL);
        // The base cycles through seven values, so a column of about 378 rows has many rows tied
        // for lowest and highest. Both spikes are single rows, which taking every n-th row could
        // miss.
        values.push_back(i == 300'001 ? 99.0 : (i == 400'000 ? -5.0 : 25.0 + (i % 7) * 0.01));
    }
    const std::vector<std::size_t> kept =
        minMaxDecimate(time, values, {0, time.size()}, time.front(), time.back(), 1600);
    EXPECT_LE(kept.size(), 3200u);
    // There are far more rows than columns and no gaps, so each of the 1600 columns holds rows and
    // must give at least one.
    EXPECT_GE(kept.size(), 1600u);
    // Indices in rising order let the curve be drawn forward in time, even where a column's
    // highest row comes before its lowest.
    EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end()));
    EXPECT_NE(std::find(kept.begin(), kept.end(), 300'001u), kept.end());
    EXPECT_NE(std::find(kept.begin(), kept.end(), 400'000u), kept.end());
    // A range narrower than the pixels is handed over whole.
    EXPECT_EQ(minMaxDecimate(time, values, {10, 20}, time[10], time[19], 1600).size(), 10u);
    // Rows outside the grid land in its first or last column.
    EXPECT_EQ(minMaxDecimate(time, values, {0, 100}, time[50], time[60], 10).size(), 12u);
}

TEST(Decimation, AGrowingRangeGivesWhatAFullPassGives) {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> noise(-1, 1);
    std::vector<Millis> time;
    std::vector<double> values;
    const Millis first = kStart, last = kStart + 100'000'000;
    // One object lives through all the bursts, so each update builds on what the earlier ones left
    // in it. A fresh one for each burst would test nothing but the first call.
    Decimation decimation;
    // A file followed: rows come in bursts of varying size, on a grid that stays.
    for (int burst = 0; burst < 60; ++burst) {
        // The bursts have 1, 38, 75, 112 and so on rows, so the total starts below the 300 columns
        // and later passes them. At most 500 rows a burst, each under 1.8 s apart, stay within 54
        // 000 s, well inside the grid's 100 000 s.
        for (int i = 0; i < 1 + burst * 37 % 500; ++i) {
            time.push_back(time.empty() ? first : time.back() + 1000 + burst * 13 % 7000);
            values.push_back(noise(random));
        }
        const IndexRange range{0, time.size()};
        EXPECT_EQ(decimation.update(time, values, range, first, last, 300),
                  minMaxDecimate(time, values, range, first, last, 300))
            << burst;
    }
    // Another grid, and a file started anew, are looked at whole.
    EXPECT_EQ(decimation.update(time, values, {0, time.size()}, first, last - 1, 300),
              minMaxDecimate(time, values, {0, time.size()}, first, last - 1, 300));
    // The new rows outnumber the old by ten, so the length alone looks like growth, and the grid
    // is the one of the update before. What tells the new data apart is its content. All rows
    // share one time and so fall in one column.
    time.assign(time.size() + 10, first + 5);
    values.assign(values.size() + 10, 3.0);
    std::sort(time.begin(), time.end());
    EXPECT_EQ(decimation.update(time, values, {0, time.size()}, first, last - 1, 300),
              minMaxDecimate(time, values, {0, time.size()}, first, last - 1, 300));
}

TEST(LineBreaks, AGapOfMoreThanThreeMedianIntervalsBreaksTheLine) {
    // A row every 10 s, then gaps of 30 s (three intervals: not a break), 31 s and 10 min.
    const std::vector<Millis> time{0,      10'000,  20'000,  50'000, 60'000,
                                   91'000, 101'000, 701'000, 711'000};
    // Sorted, the eight intervals are five of 10 s, then 30 s, 31 s and 600 s. The median stays at
    // 10 s however long the gaps are, where a mean would be pulled up to about 89 s.
    EXPECT_EQ(medianInterval(time), 10'000);
    std::vector<std::size_t> breaks;
    appendLineBreaks(time, 0, kGapIntervals * medianInterval(time), breaks);
    // A break is the index of the first row after the gap: 91'000 is row 5 and 701'000 is row 7.
    // The limit is exclusive, so the gap of 30 s before row 3 does not count.
    EXPECT_EQ(breaks, (std::vector<std::size_t>{5, 7}));
    // Rows of one time, and a single row, have no interval to go by: no break.
    EXPECT_EQ(medianInterval(std::vector<Millis>{5, 5, 5}), 0);
    EXPECT_EQ(medianInterval(std::vector<Millis>{5}), 0);
    // appendLineBreaks adds to what the vector holds, so the earlier breaks have to go first.
    breaks.clear();
    // A longest interval of 0 means there is none to judge by. Taken literally, it would make the
    // step from 5 to 9'000 a break.
    appendLineBreaks(std::vector<Millis>{5, 5, 9'000}, 0, 0, breaks);
    EXPECT_TRUE(breaks.empty());
}

TEST(LineBreaks, AGrowingSeriesGivesWhatAFullPassGives) {
    // A row a second with a minute's gap every 500 rows, given a row at a time; then a file
    // started anew.
    std::vector<Millis> time;
    LineBreaks kept;
    Millis t = 0;
    for (int i = 0; i < 3000; ++i) {
        // The long steps come at rows 499, 999 and so on up to 2999, six in all. The last row is
        // itself a break, found the moment it arrives.
        t += i % 500 == 499 ? 60'000 : 1'000;
        time.push_back(t);
        std::vector<std::size_t> full;
        appendLineBreaks(time, 0, kGapIntervals * medianInterval(time), full);
        // Stopping at the first mismatch names the row where the kept state went wrong and avoids
        // thousands of repeated failures.
        ASSERT_EQ(kept.update(time), full) << "after row " << i;
    }
    // An update without new rows must return the same breaks and not add them again.
    EXPECT_EQ(kept.update(time).size(), 6u);
    // Four rows after 3000: the series got shorter, so nothing kept still applies. The new
    // intervals are 1, 1 and 98 s with a median of 1 s, which makes row 3 a break; indices kept
    // from before would point past the end.
    const std::vector<Millis> anew{1'000'000, 1'001'000, 1'002'000, 1'100'000};
    EXPECT_EQ(kept.update(anew), (std::vector<std::size_t>{3}));
}

TEST(Events, OffsetAndBaudChangesWithTheirOldAndNewValues) {
    Series s = makeSeries(
        6, kMinute, [](double) { return 25.0; }, [](double) { return 50.0; });
    s.temperatureOffset = {0, 0, 0.5, 0.5, 0.5, 0.5};
    s.humidityOffset = {0, 0, 0, -1.25, -1.25, -1.25};
    s.baud = {9600, 9600, 9600, 9600, 19200, 19200};
    const std::vector<SensorEvent> events = sensorEvents(s);
    // The elements are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].what, SensorEvent::What::TemperatureOffset);
    // An event carries the time of the first row with the new value, here row 2, not of the last
    // row with the old one.
    EXPECT_EQ(events[0].time, kStart + 2 * kMinute);
    EXPECT_DOUBLE_EQ(events[0].before, 0);
    EXPECT_DOUBLE_EQ(events[0].after, 0.5);
    EXPECT_EQ(events[1].what, SensorEvent::What::HumidityOffset);
    EXPECT_DOUBLE_EQ(events[1].after, -1.25);
    EXPECT_EQ(events[2].what, SensorEvent::What::Baud);
    EXPECT_EQ(events[2].time, kStart + 4 * kMinute);
    EXPECT_DOUBLE_EQ(events[2].before, 9600);
    EXPECT_DOUBLE_EQ(events[2].after, 19200);

    // A log without the columns (NaN offsets, baud 0) has no events.
    s.temperatureOffset.assign(6, NAN);
    s.humidityOffset.assign(6, NAN);
    s.baud.assign(6, 0);
    // NaN is unequal even to itself, so comparing neighbouring rows with != alone would report an
    // offset change at every row after the first.
    EXPECT_TRUE(sensorEvents(s).empty());
}

TEST(Bounds, LimitsForEachQuantity) {
    struct Case {
        const char* text;
        std::optional<double> temperature, humidity;
        bool valid;
    };
    const Case cases[] = {
        {"0.2C,1.0RH", 0.2, 1.0, true},   {"0.5C", 0.5, std::nullopt, true},
        {"3RH", std::nullopt, 3.0, true}, {"1%RH,0.1°C", 0.1, 1.0, true},
        {"0.2", {}, {}, false},           {"C", {}, {}, false},
        {"-1C", {}, {}, false},           {"0.2C,,1RH", {}, {}, false},
        {"0.2K", {}, {}, false},
    };
    for (const Case& c : cases) {
        // A new string for each case, so that a message left by an earlier one cannot pass for
        // this one's.
        std::string error;
        const std::optional<Bounds> bounds = parseBounds(c.text, &error);
        // Ends the test on a wrong verdict, because the bounds are dereferenced below.
        ASSERT_EQ(bounds.has_value(), c.valid) << c.text;
        if (!c.valid) {
            EXPECT_FALSE(error.empty()) << c.text;
            continue;
        }
        EXPECT_EQ(bounds->temperature, c.temperature) << c.text;
        EXPECT_EQ(bounds->humidity, c.humidity) << c.text;
    }
}

} // namespace

namespace {

using namespace ht2207k::trend;

TEST(Report, ValuesThatCannotBeHadAreNullAndTheReferenceGapsAreCounted) {
    LogParser sensor, reference;
    sensor.feed("time,address,temperature_c,humidity_rh,temperature_offset_c,humidity_offset_rh,"
                "baud\n2026-12-31T10:00:00.000+01:00,1,25.25,50.50,0.00,0.00,9600\n");
    reference.feed("time,address,temperature_c,humidity_rh,temperature_offset_c,humidity_offset_rh,"
                   "baud\n2026-12-31T10:05:00.000+01:00,9,25.00,50.00,0.00,0.00,9600\n");
    // The entries take the parsers' addresses, so the parsers must outlive `files`. The quotes in
    // the first name show that the JSON escapes them.
    const std::vector<LogFile> files{{"a \"quoted\" name.csv", &sensor}, {"ref.csv", &reference}};
    // The second file's series is the reference. Its one row is 5 minutes after the sensor's, far
    // beyond 30 s, so the sensor has a reference but nothing joined to it.
    const std::vector<SeriesReport> reports = analyse(files, ReferenceChoice{1, 0});
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_TRUE(reports[1].isReference);
    ASSERT_TRUE(reports[0].reference);
    EXPECT_EQ(reports[0].reference->joined, 0u);
    EXPECT_EQ(reports[0].reference->gaps, 1u);
    const std::string json = jsonReport(files, reports, judge(reports, {}));
    ASSERT_TRUE(json.ends_with("}\n")) << json;
    // The ordered type keeps the fields as written, and its comparison heeds their order, so the
    // checks below pin the order of the fields as well as their values.
    const nlohmann::ordered_json report = nlohmann::ordered_json::parse(json);
    using Json = nlohmann::ordered_json;
    std::vector<std::string> keys;
    for (const auto& [key, value] : report.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"files", "series", "violations"}));
    EXPECT_EQ(report["files"][0], (Json{{"path", "a \"quoted\" name.csv"},
                                        {"rows", 1},
                                        {"skipped", 0},
                                        {"out_of_order", 0},
                                        {"left_out", Json::array()}}));
    const Json& series = report["series"][0];
    EXPECT_EQ(series["file"], "a \"quoted\" name.csv");
    EXPECT_EQ(series["address"], 1);
    EXPECT_EQ(series["is_reference"], false);
    // Numbers compare by value across JSON's integer and floating types, so the 0 for settling
    // also matches 0.0.
    EXPECT_EQ(series["temperature_c"], (Json{{"count", 1},
                                             {"mean", 25.25},
                                             {"min", 25.25},
                                             {"max", 25.25},
                                             {"std", nullptr},
                                             {"drift_per_24h", nullptr},
                                             {"drift_se_per_24h", nullptr},
                                             {"drift_reason", "too few readings at distinct times"},
                                             {"settling_s", 0}}));
    // Counts and coverage are real zeros, while the errors are null: with no joined rows there is
    // no error to state, and 0 would read as perfect agreement.
    EXPECT_EQ(series["reference"], (Json{{"joined", 0},
                                         {"gaps", 1},
                                         {"coverage_pct", 0.0},
                                         {"temperature_c",
                                          {{"mean_error", nullptr},
                                           {"max_abs_error", nullptr},
                                           {"error_drift_per_24h", nullptr}}},
                                         {"humidity_rh",
                                          {{"mean_error", nullptr},
                                           {"max_abs_error", nullptr},
                                           {"error_drift_per_24h", nullptr}}}}));
    EXPECT_EQ(series["events"], Json::array());
    EXPECT_EQ(series["gates"], Json::array());
    EXPECT_EQ(report["series"][1]["is_reference"], true);
    // Asked with contains(), because operator[] on a const JSON object requires the key to be
    // there.
    EXPECT_FALSE(report["series"][1].contains("reference")) << "none for the reference itself";
    EXPECT_EQ(report["violations"], Json::array());

    // A limit on what cannot be judged is broken, and says why.
    Gates gates;
    gates.maxDrift.temperature = 0.2;
    gates.maxError.humidity = 3;
    const std::vector<std::string> broken = gateViolations(files, reports, gates);
    // The reference has a single reading too, so its drift could not be judged either. A count of
    // 2 shows that the limits are applied to the sensor's series and not to the reference.
    ASSERT_EQ(broken.size(), 2u);
    EXPECT_NE(broken[0].find("temperature drift per 24 h: not judged: too few readings"),
              std::string::npos)
        << broken[0];
    // Its one reading has no reference row within 30 s: none of its time is covered.
    EXPECT_NE(broken[1].find("humidity error: not judged: the reference covers 0.0 % of its time"),
              std::string::npos)
        << broken[1];
}

} // namespace
