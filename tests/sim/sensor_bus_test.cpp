#include "sim/bus_collision.h"
#include "sim/sensor_bus.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ht2207k::modbus;
using namespace ht2207k::sim;

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

Bytes sealed(Bytes body) {
    appendCrc(body);
    return body;
}

const Bytes kProbe{0xFA, 0x03, 0x00, 0x00, 0x00, 0x01, 0x91, 0x81};

// Stations 1 and 7 at 9600 baud, both in a steady room at 25.00 °C and 60.00 %RH.
std::vector<BusSensor> twoSensors() {
    std::vector<BusSensor> bus(2);
    bus[0].state.address = 1;
    bus[1].state.address = 7;
    for (BusSensor& s : bus)
        s.climate = makeClimate({}, 1, true);
    return bus;
}

Bytes readFive(std::uint8_t station) {
    return sealed({station, 0x03, 0x00, 0x00, 0x00, 0x05});
}

TEST(SensorBus, EachSensorAnswersItsOwnAddressAndKeepsItsOwnParameters) {
    std::vector<BusSensor> bus = twoSensors();
    // Sensor 7 gets +1.00 °C and moves to 19200 baud; sensor 1 hears both writes and stays.
    for (const Bytes& write : {sealed({0x07, 0x06, 0x0A, 0x00, 0x00, 0x64}),
                               sealed({0x07, 0x06, 0x0A, 0x04, 0x4B, 0x00})}) {
        const BusReply echo = serveBus(bus, 9600, 0s, write);
        EXPECT_EQ(echo.answered, 1);
        EXPECT_EQ(echo.bytes, write);
    }
    EXPECT_EQ(bus[0].state, (SensorState{.address = 1, .baud = 9600}));
    EXPECT_EQ(bus[1].state, (SensorState{.address = 7, .baud = 19200, .temperatureOffset = 100}));

    const BusReply one = serveBus(bus, 9600, 0s, readFive(1));
    EXPECT_EQ(one.bytes,
              sealed({0x01, 0x03, 0x0A, 0x09, 0xC4, 0x17, 0x70, 0, 0, 0, 0, 0x25, 0x80}));
    EXPECT_EQ(one.outcomes, (std::vector<Outcome>{Outcome::Answered, Outcome::OtherBaud}));
    // At its old rate sensor 7 is deaf; at its new one it reports measured + offset.
    EXPECT_TRUE(serveBus(bus, 9600, 0s, readFive(7)).bytes.empty());
    const BusReply seven = serveBus(bus, 19200, 0s, readFive(7));
    EXPECT_EQ(seven.bytes,
              sealed({0x07, 0x03, 0x0A, 0x0A, 0x28, 0x17, 0x70, 0x00, 0x64, 0, 0, 0x4B, 0x00}));
    EXPECT_EQ(seven.baudAfter, 19200);
}

TEST(SensorBus, AllSensorsAnswerTheAddressReadAtOnceWithAFrameWhoseCrcFails) {
    std::vector<BusSensor> bus = twoSensors();
    const BusReply probe = serveBus(bus, 9600, 0s, kProbe);
    EXPECT_EQ(probe.answered, 2);
    ASSERT_EQ(probe.bytes.size(), 7u);
    EXPECT_EQ(probe.bytes[0], 0x01 & 0x07);
    EXPECT_FALSE(hasValidCrc(probe.bytes));
    // The same line and the same request give the same garbled frame.
    EXPECT_EQ(serveBus(bus, 9600, 0s, kProbe).bytes, probe.bytes);

    // With sensor 7 at another rate, sensor 1 alone answers, cleanly.
    bus[1].state.baud = 4800;
    EXPECT_EQ(serveBus(bus, 9600, 0s, kProbe).bytes, sealed({0x01, 0x03, 0x02, 0x09, 0xC4}));
}

TEST(BusCollision, CombinesAsAWiredAndLineAndNeverPassesForOneValidFrame) {
    const Bytes a = sealed({0x01, 0x03, 0x02, 0x09, 0xC4});
    Bytes b = a; // a's every bit and more: the AND is exactly a, and a is valid
    for (std::uint8_t& byte : b)
        byte |= 0x10;
    const Bytes ab = collide(std::vector<Bytes>{a, b});
    ASSERT_EQ(ab.size(), a.size());
    EXPECT_FALSE(hasValidCrc(ab));
    EXPECT_EQ(Bytes(ab.begin(), ab.end() - 1), Bytes(a.begin(), a.end() - 1));

    // Identical frames add up to themselves; past a shorter one the longer one alone.
    EXPECT_EQ(collide(std::vector<Bytes>{a, a}), a);
    const Bytes shortOne{0xF0, 0x0F};
    const Bytes longOne{0x3C, 0x3C, 0x55, 0xAA};
    EXPECT_EQ(collide(std::vector<Bytes>{shortOne, longOne}), (Bytes{0x30, 0x0C, 0x55, 0xAA}));
    EXPECT_TRUE(collide(std::vector<Bytes>{}).empty());
}

} // namespace
