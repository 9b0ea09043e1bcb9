#include "options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Args = std::vector<std::string_view>;

TEST(Options, DefaultsAreStation1At9600Reading25DegreesAnd60Percent) {
    std::string error;
    const std::optional<Options> o = parseOptions(Args{}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->sensors, (std::vector<SensorOptions>{{.address = 1, .baud = 9600}}));
    EXPECT_EQ(o->start.temperature, 2500);
    EXPECT_EQ(o->start.humidity, 6000);
    EXPECT_TRUE(o->device.empty());
    EXPECT_TRUE(o->link.empty());
}

TEST(Options, EveryOptionIsTakenInBothSpellings) {
    std::string error;
    const std::optional<Options> o = parseOptions(Args{"--address",
                                                       "7",
                                                       "--baud=19200",
                                                       "--temperature",
                                                       "-12.345",
                                                       "--humidity=99.5",
                                                       "--link",
                                                       "/tmp/ttyHT",
                                                       "--device=/dev/ttyUSB0",
                                                       "--seed",
                                                       "99",
                                                       "--steady",
                                                       "--line-time",
                                                       "--verbose",
                                                       "--drop",
                                                       "0.1",
                                                       "--corrupt-crc=0.2",
                                                       "--truncate",
                                                       "1",
                                                       "--late",
                                                       "300",
                                                       "--late-share",
                                                       "0.5",
                                                       "--flood=20",
                                                       "--vanish-after",
                                                       "12"},
                                                  error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->sensors, (std::vector<SensorOptions>{{.address = 7, .baud = 19200}}));
    EXPECT_EQ(o->start.temperature, -1235);
    EXPECT_EQ(o->start.humidity, 9950);
    EXPECT_EQ(o->link, "/tmp/ttyHT");
    EXPECT_EQ(o->device, "/dev/ttyUSB0");
    EXPECT_EQ(o->seed, 99u);
    EXPECT_TRUE(o->steady && o->lineTime && o->verbose);
    EXPECT_DOUBLE_EQ(o->faults.dropShare, 0.1);
    EXPECT_DOUBLE_EQ(o->faults.corruptShare, 0.2);
    EXPECT_DOUBLE_EQ(o->faults.truncateShare, 1);
    EXPECT_EQ(o->faults.lateBy, 300ms);
    EXPECT_DOUBLE_EQ(o->faults.lateShare, 0.5);
    EXPECT_EQ(o->faults.floodEvery, 20ms);
    EXPECT_EQ(o->faults.vanishAfter, 12);
}

TEST(Options, NonsenseIsRefusedWithTheOptionNamed) {
    const std::vector<Args> bad{
        {"--address", "0"},
        {"--address", "251"},
        {"--address", "1x"},
        {"--baud", "1200"},
        {"--baud"},
        {"--temperature", "126"},
        {"--humidity", "-1"},
        {"--humidity", "nan"},
        {"--drop", "1.5"},
        {"--drop", "25%"},
        {"--late", "-5"},
        {"--vanish-after", "0"},
        {"--link="},
        {"--steady=yes"},
        {"--colour"},
        {"stray"},
        {"--address", "1", "--address", "1"},
        {"--baud", "2400", "--address", "3", "--baud", "4800", "--address", "4", "--baud", "9600"},
    };
    for (const Args& args : bad) {
        std::string error;
        EXPECT_FALSE(parseOptions(args, error)) << args[0];
        EXPECT_NE(error.find(args[0].substr(0, args[0].find('='))), std::string::npos) << error;
    }
}

TEST(Options, RepeatedAddressesAreSensorsOnOneLineAtOneOrEachTheirOwnBaudRate) {
    std::string error;
    const std::optional<Options> shared =
        parseOptions(Args{"--address", "1", "--baud", "4800", "--address=7"}, error);
    ASSERT_TRUE(shared) << error;
    EXPECT_EQ(shared->sensors, (std::vector<SensorOptions>{{1, 4800}, {7, 4800}}));
    const std::optional<Options> own = parseOptions(
        Args{"--address", "1", "--baud", "19200", "--address", "7", "--baud", "2400"}, error);
    ASSERT_TRUE(own) << error;
    EXPECT_EQ(own->sensors, (std::vector<SensorOptions>{{1, 19200}, {7, 2400}}));
}

TEST(Options, NumbersAreDecimalAndALaterValueWins) {
    std::string error;
    const std::optional<Options> o = parseOptions(
        Args{"--address", "010", "--seed", "010", "--drop", "0.5", "--drop", "0.2"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->sensors.front().address, 10);
    EXPECT_EQ(o->seed, 10u);
    EXPECT_DOUBLE_EQ(o->faults.dropShare, 0.2);
    EXPECT_FALSE(parseOptions(Args{"--address", "0x10"}, error));
}

TEST(Options, HelpIsAskedForWithEitherSpelling) {
    for (const char* help : {"-h", "--help"}) {
        std::string error;
        const std::optional<Options> o = parseOptions(Args{"--address", "3", help}, error);
        ASSERT_TRUE(o) << error;
        EXPECT_TRUE(o->help);
    }
}

TEST(Options, HelpNamesEveryOption) {
    const std::string help = usageText();
    for (const char* name :
         {"--device", "--link", "--line-time", "--address", "--baud", "--temperature", "--humidity",
          "--steady", "--seed", "--drop", "--corrupt-crc", "--truncate", "--late", "--late-share",
          "--flood", "--vanish-after", "--verbose", "--help"})
        EXPECT_NE(help.find(name), std::string::npos) << name;
}

} // namespace
