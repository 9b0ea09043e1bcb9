/*
 * Checks how the simulator's command line becomes an Options value, and what it says when it
 * refuses one. parseOptions() returns an empty optional on failure and explains itself through the
 * error string, so the tests read either the options or that text. Accepted input is compared
 * field by field, while refusals are held to fragments of the message or to its exact wording. The
 * last tests tie the help text to the option names and to the manual page.
 */
#include "manual_options.h"
#include "sim/options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace ht2207k::modbus;
using namespace ht2207k::sim;

namespace {

using namespace std::chrono_literals;
using Args = std::vector<std::string_view>;

TEST(Options, DefaultsAreStation1At9600Reading25DegreesAnd60Percent) {
    std::string error;
    const std::optional<Options> o = parseOptions(Args{}, error);
    // This has to be an ASSERT: the lines below dereference the optional, which is undefined when
    // parsing failed.
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->sensors, (std::vector<SensorOptions>{{.address = 1, .baud = 9600}}));
    // Readings are held in hundredths, so 2500 is 25.00 °C and 6000 is 60.00 %RH.
    EXPECT_EQ(o->start.temperature, 2500);
    EXPECT_EQ(o->start.humidity, 6000);
    EXPECT_TRUE(o->device.empty());
    EXPECT_TRUE(o->link.empty());
    EXPECT_TRUE(o->tap.empty());
    EXPECT_EQ(o->tapBatch, 0ms);
}

TEST(Options, EveryOptionIsTakenInBothSpellings) {
    std::string error;
    // The list mixes \"--name value\" with \"--name=value\". The flags stand directly before other
    // options, so a flag that swallowed the next argument as its value would lose that option and
    // fail the checks below.
    const std::optional<Options> o = parseOptions(Args{"--address",
                                                       "7",
                                                       "--baud=19200",
                                                       "--temperature",
                                                       "-12.345",
                                                       "--humidity=99.5",
                                                       "--link",
                                                       "/tmp/ttyHT",
                                                       "--device=/dev/ttyUSB0",
                                                       "--tap",
                                                       "/tmp/ttyHT-tap",
                                                       "--tap-batch=16",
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
    EXPECT_EQ(o->start.temperature, -1234); // -1234.5 in single precision, to the even neighbour
    EXPECT_EQ(o->start.humidity, 9950);
    EXPECT_EQ(o->link, "/tmp/ttyHT");
    EXPECT_EQ(o->device, "/dev/ttyUSB0");
    EXPECT_EQ(o->tap, "/tmp/ttyHT-tap");
    // A bare number for a duration counts as milliseconds, here and for --late and --flood below.
    EXPECT_EQ(o->tapBatch, 16ms);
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

TEST(Options, NonsenseIsRefusedWithTheOptionNamedAndWhatItTakes) {
    struct Bad {
        // The first argument must be the option the error has to name, because the loop below
        // takes the expected name from there.
        Args args;
        const char* says; // besides the option's name
    };
    // Limits are tried just outside the range, such as 0 and 251 for an address of 1 to 250.
    // \"nan\" has its own case because it compares false with both bounds, so a test for \"below
    // or above\" would let it through. The batch of 1001 comes with --tap so that its range is
    // what gets refused, while the batch of 16 comes without --tap so that only the missing option
    // can be at fault.
    const std::vector<Bad> bad{
        {{"--address", "0"}, "1 to 250"},
        {{"--address", "251"}, "1 to 250"},
        {{"--address", "1x"}, "1 to 250"},
        {{"--baud", "1200"}, "2400, 4800, 9600 or 19200"},
        {{"--baud"}, "2400, 4800, 9600 or 19200"},
        {{"--temperature", "126"}, "-40 to 125"},
        {{"--humidity", "-1"}, "0 to 100"},
        {{"--humidity", "nan"}, "0 to 100"},
        {{"--drop", "1.5"}, "0 to 1"},
        {{"--drop", "25%"}, "0 to 1"},
        {{"--late", "-5"}, "0 to 3600000"},
        {{"--vanish-after", "0"}, "1 or more"},
        {{"--link="}, "a path"},
        {{"--tap="}, "a path"},
        {{"--tap-batch", "1001", "--tap", "/tmp/t"}, "0 to 1000"},
        {{"--tap-batch", "16"}, "needs --tap"},
        {{"--tap", "/tmp/t", "--link=/tmp/t"}, "the same path"},
        {{"--steady=yes"}, "no value"},
        {{"--verbose=0"}, "no value"},
        {{"--colour"}, "not expected"},
        {{"stray"}, "not expected"},
        {{"--address", "1", "--address", "1"}, "twice"},
        {{"--baud", "2400", "--address", "3", "--baud", "4800", "--address", "4", "--baud", "9600"},
         "once for each --address"},
    };
    for (const Bad& c : bad) {
        std::string error;
        EXPECT_FALSE(parseOptions(c.args, error)) << c.args[0];
        // Cuts the argument at its equals sign, so \"--link=\" is looked up as \"--link\". Without
        // an equals sign find() gives npos and substr() keeps the whole argument.
        EXPECT_NE(error.find(c.args[0].substr(0, c.args[0].find('='))), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

TEST(Options, TheWordsAreTheSimulatorsOwnAndNameTheOptionAtFault) {
    std::string error;
    // --link comes last with nothing after it, so the value is missing rather than wrong. The
    // valid options before it must not show up in the message.
    EXPECT_FALSE(parseOptions(Args{"--address", "3", "--steady", "--link"}, error));
    EXPECT_EQ(error, "--link: needs a path (see --help)");
    EXPECT_FALSE(parseOptions(Args{"stray", "--steady", "--colour"}, error));
    // Unexpected arguments are gathered into one message in the order given, and the valid
    // --steady between them is left out.
    EXPECT_EQ(error, "stray --colour: not expected (see --help)");
    EXPECT_FALSE(parseOptions(Args{"--line-time=1"}, error));
    EXPECT_EQ(error, "--line-time takes no value (see --help)");
    EXPECT_FALSE(parseOptions(Args{"--seed", "-1"}, error));
    // A seed takes no sign, and the message quotes the refused text as it was typed.
    EXPECT_EQ(error, "--seed: needs a whole number, not \"-1\" (see --help)");
}

TEST(Options, RepeatedAddressesAreSensorsOnOneLineAtOneOrEachTheirOwnBaudRate) {
    std::string error;
    const std::optional<Options> shared =
        parseOptions(Args{"--address", "1", "--baud", "4800", "--address=7"}, error);
    ASSERT_TRUE(shared) << error;
    // A single --baud applies to both sensors, including the one whose --address follows it.
    EXPECT_EQ(shared->sensors, (std::vector<SensorOptions>{{1, 4800}, {7, 4800}}));
    const std::optional<Options> own = parseOptions(
        Args{"--address", "1", "--baud", "19200", "--address", "7", "--baud", "2400"}, error);
    ASSERT_TRUE(own) << error;
    // With as many rates as addresses they pair up in order, the first rate with the first
    // address. Any number between one and the count of addresses, or beyond it, has no clear
    // pairing; three rates for two addresses are among the refused cases above.
    EXPECT_EQ(own->sensors, (std::vector<SensorOptions>{{1, 19200}, {7, 2400}}));
}

TEST(Options, NumbersAreDecimalAndALaterValueWins) {
    std::string error;
    // The leading zeros check that 010 is read as ten and not as octal eight. Repeating --drop
    // replaces its value, unlike --address and --baud, whose repeats describe further sensors.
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
        // A request for help counts as a successful parse with the help flag set, so a caller has
        // to check that flag before using the other options.
        ASSERT_TRUE(o) << error;
        EXPECT_TRUE(o->help);
    }
}

TEST(Options, HelpNamesEveryOption) {
    const std::string help = usageText();
    for (const char* name :
         {"--device",       "--link",     "--line-time", "--address",    "--baud",
          "--temperature",  "--humidity", "--steady",    "--seed",       "--drop",
          "--corrupt-crc",  "--truncate", "--late",      "--late-share", "--flood",
          "--vanish-after", "--tap",      "--tap-batch", "--verbose",    "--help"})
        EXPECT_NE(help.find(name), std::string::npos) << name;
}

TEST(Options, TheManualPageDescribesExactlyTheOptionsTheHelpLists) {
    std::ifstream file(HT2207K_SIM_MANUAL);
    ASSERT_TRUE(file) << HT2207K_SIM_MANUAL;
    std::stringstream manual;
    manual << file.rdbuf();
    const std::set<std::string> help = helpOptions(usageText());
    // The fixed count keeps the comparison below from passing on two empty sets, and it has to
    // change when an option is added or removed.
    EXPECT_EQ(help.size(), 24u);
    // Comparing whole sets catches both an option the manual lacks and one it still describes
    // after the help has dropped it.
    EXPECT_EQ(manualOptions(manual.str()), help);
}

} // namespace
