/*
 * Checks what a simulated sensor replies to single Modbus RTU requests and what those requests do
 * to its parameters. A table of cases feeds one parameterized test: each starts from the same
 * sensor, serves one request, then compares the reply, the outcome and the whole sensor state.
 * serveRequest() changes the state it is given, so a later test serves several requests on one
 * sensor to follow an address change. The last test reads register values directly, without any
 * framing.
 */
#include "sim/rtu_slave.h"
#include "sim/sensor_model.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace ht2207k::modbus;
using namespace ht2207k::sim;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Works on its own copy of the body and returns it with the two CRC bytes added. Cases that spell
// out their CRC, such as 0x85 0xC9, do not depend on appendCrc() for the expected bytes.
Bytes sealed(Bytes body) {
    appendCrc(body);
    return body;
}

// The sensor every case starts from: station 1 at 9600 baud, offsets +0.10 and -0.10,
// measuring 24.90 °C and 60.10 %RH, so it reports 25.00 °C and 60.00 %RH: its read of
// registers 0 to 4 is then the reply example of the HT2207K manual.
SensorState startSensor() {
    return {.address = 1, .baud = 9600, .temperatureOffset = 10, .humidityOffset = -10};
}
// With the offsets applied, 2490 + 10 = 2500 goes out as 0x09C4 and 6010 - 10 = 6000 as 0x1770.
// The offset -10 itself is sent as 0xFFF6 and the baud rate 9600 as 0x2580.
const Measurement kRoom{.temperature = 2490, .humidity = 6010};

// Builds the expected state as the starting sensor plus one change, so a case states only what its
// request should alter. The plain function pointer accepts only lambdas that capture nothing.
SensorState with(void (*change)(SensorState&)) {
    SensorState s = startSensor();
    change(s);
    return s;
}

struct ExchangeCase {
    // It becomes part of the test's name, so it must be unique in the table and made of letters
    // and digits.
    const char* name;
    Bytes request;
    // A refusal is still a reply: the function code with its top bit set, then an exception code.
    // Function 0x06 comes back as 0x86, followed by 1 for an unsupported function, 2 for a bad
    // register address or 3 for a bad value.
    Bytes reply;       // empty: the sensor stays silent
    SensorState after; // the sensor's parameters once the request is served
};
// GoogleTest finds this through the namespace of ExchangeCase, so it must stay beside the struct.
// Without it a failure would print the raw bytes of the struct instead of the case's name.
void PrintTo(const ExchangeCase& c, std::ostream* os) {
    *os << c.name;
}

class SensorExchange : public ::testing::TestWithParam<ExchangeCase> {};

TEST_P(SensorExchange, RepliesAndKeepsItsParametersAsARealSensorWould) {
    const ExchangeCase& c = GetParam();
    SensorState sensor = startSensor();
    const SlaveReply reply = serveRequest(sensor, kRoom, c.request);
    EXPECT_EQ(reply.bytes, c.reply);
    // Answered must go with a non-empty reply and any other outcome with silence. Exception
    // replies therefore count as answered.
    EXPECT_EQ(reply.outcome == Outcome::Answered, !c.reply.empty());
    // The whole state is compared, so a write that also touched another parameter fails, as does a
    // refused or ignored request that changed anything.
    EXPECT_EQ(sensor, c.after);
}

// Several cases sit on either side of a limit: offset 0xFC18 is -1000 and accepted, while 0xFC17
// is -1001 and refused. Others fix the order of the checks: reading 0x7E = 126 registers also runs
// past register 7, yet the answer is exception 3 for the count, not 2 for the address. A request
// to station 250 is answered under the sensor's own address, and an address change is echoed under
// the old one.
INSTANTIATE_TEST_SUITE_P(
    Requests, SensorExchange,
    ::testing::Values(
        // Reads.
        ExchangeCase{"ReadFiveRegistersAsInTheManual",
                     {0x01, 0x03, 0x00, 0x00, 0x00, 0x05, 0x85, 0xC9},
                     {0x01, 0x03, 0x0A, 0x09, 0xC4, 0x17, 0x70, 0x00, 0x0A, 0xFF, 0xF6, 0x25, 0x80,
                      0xF4, 0x66},
                     startSensor()},
        ExchangeCase{"ReadAllEightRegistersReservedOnesAsZero",
                     {0x01, 0x03, 0x00, 0x00, 0x00, 0x08, 0x44, 0x0C},
                     sealed({0x01, 0x03, 0x10, 0x09, 0xC4, 0x17, 0x70, 0x00, 0x0A, 0xFF, 0xF6, 0x25,
                             0x80, 0, 0, 0, 0, 0, 0}),
                     startSensor()},
        ExchangeCase{"ReadFromTheMiddle", sealed({0x01, 0x03, 0x00, 0x03, 0x00, 0x02}),
                     sealed({0x01, 0x03, 0x04, 0xFF, 0xF6, 0x25, 0x80}), startSensor()},
        ExchangeCase{"ReadAddressAtStation250GivesOwnAddress",
                     {0xFA, 0x03, 0x00, 0x00, 0x00, 0x01, 0x91, 0x81},
                     sealed({0x01, 0x03, 0x02, 0x09, 0xC4}),
                     startSensor()},
        ExchangeCase{"ReadOfSeveralRegistersAtStation250IsIgnored",
                     sealed({0xFA, 0x03, 0x00, 0x00, 0x00, 0x05}),
                     {},
                     startSensor()},
        ExchangeCase{"ReadOfNoRegistersIsAnIllegalValue",
                     sealed({0x01, 0x03, 0x00, 0x00, 0x00, 0x00}), sealed({0x01, 0x83, 0x03}),
                     startSensor()},
        ExchangeCase{"ReadOfMoreThan125RegistersIsAnIllegalValue",
                     sealed({0x01, 0x03, 0x00, 0x00, 0x00, 0x7E}), sealed({0x01, 0x83, 0x03}),
                     startSensor()},
        ExchangeCase{"ReadPastRegister7IsAnIllegalAddress",
                     sealed({0x01, 0x03, 0x00, 0x00, 0x00, 0x09}),
                     {0x01, 0x83, 0x02, 0xC0, 0xF1},
                     startSensor()},
        ExchangeCase{"ReadStartingAtRegister8IsAnIllegalAddress",
                     sealed({0x01, 0x03, 0x00, 0x08, 0x00, 0x01}),
                     {0x01, 0x83, 0x02, 0xC0, 0xF1},
                     startSensor()},
        // Writes: the reply is the request itself.
        ExchangeCase{"WriteTemperatureOffsetOneDegree",
                     {0x01, 0x06, 0x0A, 0x00, 0x00, 0x64, 0x8B, 0xF9},
                     {0x01, 0x06, 0x0A, 0x00, 0x00, 0x64, 0x8B, 0xF9},
                     with([](SensorState& s) { s.temperatureOffset = 100; })},
        ExchangeCase{"WriteHumidityOffsetMinusTwo",
                     {0x01, 0x06, 0x0A, 0x02, 0xFF, 0x38, 0x6B, 0xF0},
                     {0x01, 0x06, 0x0A, 0x02, 0xFF, 0x38, 0x6B, 0xF0},
                     with([](SensorState& s) { s.humidityOffset = -200; })},
        ExchangeCase{"WriteOffsetAtTheLowerBound", sealed({0x01, 0x06, 0x0A, 0x00, 0xFC, 0x18}),
                     sealed({0x01, 0x06, 0x0A, 0x00, 0xFC, 0x18}),
                     with([](SensorState& s) { s.temperatureOffset = -1000; })},
        ExchangeCase{"WriteOffsetAboveTenIsRefused", sealed({0x01, 0x06, 0x0A, 0x02, 0x03, 0xE9}),
                     sealed({0x01, 0x86, 0x03}), startSensor()},
        ExchangeCase{"WriteOffsetBelowMinusTenIsRefused",
                     sealed({0x01, 0x06, 0x0A, 0x00, 0xFC, 0x17}), sealed({0x01, 0x86, 0x03}),
                     startSensor()},
        ExchangeCase{"WriteBaudRate19200", sealed({0x01, 0x06, 0x0A, 0x04, 0x4B, 0x00}),
                     sealed({0x01, 0x06, 0x0A, 0x04, 0x4B, 0x00}),
                     with([](SensorState& s) { s.baud = 19200; })},
        ExchangeCase{"WriteBaudRate9600AsInTheManual",
                     {0x01, 0x06, 0x0A, 0x04, 0x25, 0x80, 0xD0, 0xE3},
                     {0x01, 0x06, 0x0A, 0x04, 0x25, 0x80, 0xD0, 0xE3},
                     startSensor()},
        ExchangeCase{"WriteBaudRate1200IsRefused", sealed({0x01, 0x06, 0x0A, 0x04, 0x04, 0xB0}),
                     sealed({0x01, 0x86, 0x03}), startSensor()},
        ExchangeCase{"WriteUnknownRegisterIsAnIllegalAddress",
                     sealed({0x01, 0x06, 0x0A, 0x06, 0x00, 0x01}), sealed({0x01, 0x86, 0x02}),
                     startSensor()},
        ExchangeCase{"ChangeAddressIsEchoedFromTheOldOne",
                     {0x01, 0x06, 0x0B, 0x00, 0x00, 0x02, 0x0A, 0x2F},
                     {0x01, 0x06, 0x0B, 0x00, 0x00, 0x02, 0x0A, 0x2F},
                     with([](SensorState& s) { s.address = 2; })},
        ExchangeCase{"ChangeAddressTo250", sealed({0x01, 0x06, 0x0B, 0x00, 0x00, 0xFA}),
                     sealed({0x01, 0x06, 0x0B, 0x00, 0x00, 0xFA}),
                     with([](SensorState& s) { s.address = 250; })},
        ExchangeCase{"ChangeAddressTo251IsRefused", sealed({0x01, 0x06, 0x0B, 0x00, 0x00, 0xFB}),
                     sealed({0x01, 0x86, 0x03}), startSensor()},
        ExchangeCase{"ChangeAddressTo0IsRefused", sealed({0x01, 0x06, 0x0B, 0x00, 0x00, 0x00}),
                     sealed({0x01, 0x86, 0x03}), startSensor()},
        // Other functions and broken frames.
        ExchangeCase{"ReadInputRegistersIsAnIllegalFunction",
                     sealed({0x01, 0x04, 0x00, 0x00, 0x00, 0x01}), sealed({0x01, 0x84, 0x01}),
                     startSensor()},
        ExchangeCase{"WriteMultipleIsAnIllegalFunction",
                     sealed({0x01, 0x10, 0x0A, 0x00, 0x00, 0x01, 0x02, 0x00, 0x64}),
                     sealed({0x01, 0x90, 0x01}), startSensor()},
        ExchangeCase{"ReadWithExtraBytesIsAnIllegalValue",
                     sealed({0x01, 0x03, 0x00, 0x00, 0x00, 0x05, 0x00}), sealed({0x01, 0x83, 0x03}),
                     startSensor()},
        ExchangeCase{"WrongCrcGetsNoReply",
                     {0x01, 0x03, 0x00, 0x00, 0x00, 0x05, 0xC9, 0x85},
                     {},
                     startSensor()},
        ExchangeCase{"WriteWithWrongCrcChangesNothing",
                     {0x01, 0x06, 0x0A, 0x00, 0x00, 0x64, 0x8B, 0xF8},
                     {},
                     startSensor()},
        ExchangeCase{"AnotherStationGetsNoReply",
                     sealed({0x02, 0x03, 0x00, 0x00, 0x00, 0x05}),
                     {},
                     startSensor()},
        ExchangeCase{"WriteToAnotherStationChangesNothing",
                     sealed({0x02, 0x06, 0x0A, 0x04, 0x4B, 0x00}),
                     {},
                     startSensor()},
        ExchangeCase{"BroadcastGetsNoReply",
                     sealed({0x00, 0x06, 0x0A, 0x00, 0x00, 0x64}),
                     {},
                     startSensor()},
        ExchangeCase{"ThreeBytesAreNoRequest", {0x01, 0x03, 0x00}, {}, startSensor()},
        ExchangeCase{"NothingIsNoRequest", {}, {}, startSensor()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SensorExchange, NewAddressAnswersAndTheOldOneFallsSilent) {
    SensorState sensor = startSensor();
    // The echo is not needed here; what matters is that the call leaves address 2 in the sensor
    // for the requests that follow.
    serveRequest(sensor, kRoom, Bytes{0x01, 0x06, 0x0B, 0x00, 0x00, 0x02, 0x0A, 0x2F});
    // This request has a valid CRC and was answered in the table above, so only the changed
    // address can explain the silence.
    EXPECT_TRUE(serveRequest(sensor, kRoom, Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x05, 0x85, 0xC9})
                    .bytes.empty());
    const SlaveReply atTwo =
        serveRequest(sensor, kRoom, sealed({0x02, 0x03, 0x00, 0x04, 0x00, 0x01}));
    // Register 4 holds the baud rate, and 0x2580 is 9600: changing the address left the rate
    // alone.
    EXPECT_EQ(atTwo.bytes, sealed({0x02, 0x03, 0x02, 0x25, 0x80}));
    // The address probe now names the new address.
    const SlaveReply probe =
        serveRequest(sensor, kRoom, Bytes{0xFA, 0x03, 0x00, 0x00, 0x00, 0x01, 0x91, 0x81});
    // Stops the test here if there is no reply, since reading the first byte of an empty vector is
    // undefined.
    ASSERT_FALSE(probe.bytes.empty());
    EXPECT_EQ(probe.bytes[0], 0x02);
}

// Negative values are sent as 65536 minus their size. The reading -500 with offset -100 gives
// -600, which is 64936 or 0xFDA8, and the offset alone gives 65436 or 0xFF9C.
TEST(SensorRegisters, ReportReadingsWithTheirOffsetsInTwosComplement) {
    const SensorState sensor{
        .address = 1, .baud = 2400, .temperatureOffset = -100, .humidityOffset = 250};
    const Measurement cold{.temperature = -500, .humidity = 4000};
    EXPECT_EQ(registerValue(sensor, cold, 0), 0xFDA8); // -6.00 °C
    // The humidity offset is positive, so 4000 + 250 = 4250 needs no wrapping. Opposite signs for
    // the two offsets also show up a mix-up between them.
    EXPECT_EQ(registerValue(sensor, cold, 1), 4250);
    EXPECT_EQ(registerValue(sensor, cold, 2), 0xFF9C);
    EXPECT_EQ(registerValue(sensor, cold, 3), 250);
    EXPECT_EQ(registerValue(sensor, cold, 4), 2400);
}

} // namespace
