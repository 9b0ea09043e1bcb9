/*
 * Samples simulated room climates at times the tests pass in, up to an hour, without waiting for
 * any of it. A climate is made from start values, a seed, a flag that holds it steady and an
 * optional sensor index; measure then reads it for a given time. Because the climates are const,
 * the same one can be asked again for any moment and two can be compared sample by sample.
 */
#include "sim/climate.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace ht2207k::modbus;
using namespace ht2207k::sim;

namespace {

using namespace std::chrono_literals;

// In hundredths: 25.00 degrees and 60.00 percent.
constexpr Measurement kStart{.temperature = 2500, .humidity = 6000};

TEST(Climate, StartsAtTheGivenValuesAndHoldsThemWhenSteady) {
    const Climate living = makeClimate(kStart, 7, false);
    EXPECT_EQ(measure(living, 0s).temperature, 2500);
    EXPECT_EQ(measure(living, 0s).humidity, 6000);
    const Climate steady = makeClimate(kStart, 7, true);
    for (auto t : {1s, 60s, 3600s}) {
        EXPECT_EQ(measure(steady, t).temperature, 2500);
        EXPECT_EQ(measure(steady, t).humidity, 6000);
    }
}

TEST(Climate, DriftsSlowlyWithinAFewDegreesAndPercent) {
    const Climate c = makeClimate(kStart, 7, false);
    Measurement last = measure(c, 0s);
    // Constant values would pass every limit in the loop, so the test also asks for at least one
    // change.
    bool moved = false;
    for (int s = 1; s <= 3600; ++s) {
        const Measurement m = measure(c, std::chrono::seconds{s});
        // At most 0.05 from one second to the next, and below at most 2 degrees and 5 percent away
        // from the start over the hour.
        ASSERT_LE(std::abs(m.temperature - last.temperature), 5) << "at " << s << " s";
        ASSERT_LE(std::abs(m.humidity - last.humidity), 5) << "at " << s << " s";
        ASSERT_LE(std::abs(m.temperature - 2500), 200);
        ASSERT_LE(std::abs(m.humidity - 6000), 500);
        moved = moved || m.temperature != last.temperature || m.humidity != last.humidity;
        last = m;
    }
    EXPECT_TRUE(moved);
}

TEST(Climate, SameSeedSameWeatherOtherSeedOther) {
    const Climate a = makeClimate(kStart, 7, false);
    const Climate b = makeClimate(kStart, 7, false);
    const Climate c = makeClimate(kStart, 8, false);
    int differ = 0;
    for (int s = 0; s < 600; s += 10) {
        const auto t = std::chrono::seconds{s};
        ASSERT_EQ(measure(a, t).temperature, measure(b, t).temperature);
        ASSERT_EQ(measure(a, t).humidity, measure(b, t).humidity);
        // Adds 1 for each sample that differs. Two seeds may agree at some moments, so one
        // difference in the 60 samples is enough.
        differ += measure(a, t).temperature != measure(c, t).temperature;
    }
    EXPECT_GT(differ, 0);
}

TEST(Climate, EachFurtherSensorOnTheLineGetsARoomOfItsOwn) {
    const Climate first = makeClimate(kStart, 7, false);
    // Index 0 is the default, so this must match the climate made without one.
    const Climate alsoFirst = makeClimate(kStart, 7, false, 0);
    const Climate second = makeClimate(kStart, 7, false, 1);
    const Climate third = makeClimate(kStart, 7, false, 2);
    int differ = 0;
    for (int s = 0; s < 600; s += 10) {
        const auto t = std::chrono::seconds{s};
        ASSERT_EQ(measure(first, t).temperature, measure(alsoFirst, t).temperature);
        // Counts a sample only when both pairs differ at the same moment.
        differ += measure(first, t).temperature != measure(second, t).temperature &&
                  measure(second, t).humidity != measure(third, t).humidity;
    }
    EXPECT_GT(differ, 0);
}

TEST(Climate, NeverLeavesTheMeasuringRange) {
    // Each climate starts far towards one end and is checked against the limits at that end, where
    // drift could carry it over.
    const Climate wet = makeClimate({.temperature = 12500, .humidity = 10000}, 3, false);
    const Climate dry = makeClimate({.temperature = -4000, .humidity = 0}, 3, false);
    for (int s = 0; s <= 3600; s += 5) {
        const auto t = std::chrono::seconds{s};
        ASSERT_LE(measure(wet, t).temperature, kMaxTemperature);
        ASSERT_LE(measure(wet, t).humidity, kMaxHumidity);
        ASSERT_GE(measure(dry, t).temperature, kMinTemperature);
        ASSERT_GE(measure(dry, t).humidity, kMinHumidity);
    }
}

} // namespace
