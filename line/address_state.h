#pragma once

#include "line/reply_check.h"
#include "modbus/sensor_registers.h"

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ht2207k::line {

// What watch knows of each sensor on its line: how its requests went, how long its answers
// took, its last reading while it answers, and when it is next asked.

// How one request ended, as the metrics name it.
enum class RequestOutcome { Ok, Timeout, Crc, WrongAddress, Exception, BadReply, PortError };
constexpr std::size_t kRequestOutcomes = 7;
RequestOutcome outcomeOf(ReplyError error);
std::string_view outcomeLabel(RequestOutcome outcome); // "ok", "timeout", "wrong_address", ...

// Upper bounds in seconds for the answer times: a reply takes 12 ms at 19200 baud and 100 ms
// at 2400, more with a slow converter or retries, up to the longest timeout with retries.
constexpr std::array<double, 12> kResponseBuckets = {0.005, 0.01, 0.02, 0.05, 0.1, 0.2,
                                                     0.5,   1,    2,    5,    10,  30};

// After this many cycles in a row without an answer a sensor is asked only every
// kSilentEvery-th cycle, so a dead one costs the others little, until it answers again.
constexpr int kSilentCycles = 3;
constexpr long kSilentEvery = 10;

struct AddressState {
    int address = 1;
    std::array<long, kRequestOutcomes> requests{};
    std::array<long, kResponseBuckets.size()> buckets{}; // answers at or below each bound
    long answers = 0;
    double answerSeconds = 0;
    bool up = false;
    std::optional<std::chrono::system_clock::time_point> lastSuccess;
    std::optional<modbus::SensorReading> reading; // the last one, only while it answers
    long mqttDropped = 0;                         // readings the MQTT queue had to let go

    int silentCycles = 0; // without an answer, in a row
    bool slowed = false;
    long nextCycle = 0; // the first cycle it is asked in again

    long count(RequestOutcome o) const { return requests[static_cast<std::size_t>(o)]; }
    long total() const;
};

// What a request did to the sensor's schedule, for a message.
enum class ScheduleChange { None, Slowed, Back };

bool isDue(const AddressState& state, long cycle);
ScheduleChange recordAnswer(AddressState& state, long cycle, const modbus::SensorReading& reading,
                            std::chrono::duration<double> took,
                            std::chrono::system_clock::time_point when);
// A request without a valid answer. A port that failed is no sign of the sensor, so it
// leaves the schedule alone: readings come back as soon as the adapter does.
ScheduleChange recordFailure(AddressState& state, long cycle, ReplyError error);

// The state of a whole line, as the outputs get it after every cycle.
struct LineStatus {
    std::string port; // its label
    std::vector<AddressState> addresses;
    long cycles = 0;
    long lateCycles = 0;
    long lostInFile = 0; // readings the -o file did not take
};

LineStatus lineOf(std::string port, const std::vector<int>& addresses);
// Every sensor down and without a reading: what the outputs leave behind at the end.
void markAllDown(LineStatus& line);

} // namespace ht2207k::line
