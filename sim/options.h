#pragma once

#include "sim/faults.h"
#include "sim/sensor_model.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ht2207k::sim {

// One sensor on the simulated line.
struct SensorOptions {
    int address = 1;
    int baud = 9600;

    friend bool operator==(const SensorOptions&, const SensorOptions&) = default;
};

// What the command line asks of the simulator.
struct Options {
    std::string device; // serve this serial device instead of a new pseudo-terminal
    std::string link;   // symlink to the served line, removed on exit
    std::string tap;    // symlink to a pty carrying every byte on the line, removed on exit
    std::chrono::milliseconds tapBatch{0}; // the tap's bytes in batches this far apart; 0: at once
    std::vector<SensorOptions> sensors{SensorOptions{}}; // one per --address, in order
    Measurement start;                                   // hundredths
    bool steady = false;
    std::uint64_t seed = 1;
    bool lineTime = false;
    Measurement noise{0, 0}; // hundredths either way, per reading
    bool ignoreOffsets = false;
    bool verbose = false;
    bool help = false;
    FaultOptions faults;
};

// Parses the arguments after the program name ("--name value" or "--name=value"). On a bad
// argument returns nothing and puts a one-line reason, naming the option, into `error`.
std::optional<Options> parseOptions(std::span<const std::string_view> args, std::string& error);

// The --help text.
std::string usageText();

} // namespace ht2207k::sim
