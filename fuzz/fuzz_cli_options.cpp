// Random command lines through ht2207k-cli's parsing: the input is split into arguments at
// each NUL byte. Whatever is accepted holds values within their documented ranges.

#include "cli/command_line.h"
#include "fuzz_check.h"
#include "modbus/sensor_registers.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace ht2207k::cli;
using namespace ht2207k::outputs;

namespace {

// Called only for an accepted command line. The global options are checked whatever the verb;
// after that only the options belonging to the chosen verb are looked at. The raw input goes along
// so that a failure can print it.
void checkRanges(const Invocation& inv, std::span<const std::uint8_t> bytes) {
    const GlobalOptions& g = inv.global;
    fuzzExpect(isSensorBaud(g.baud), "--baud out of range", bytes);
    // Address 250 passes here although the find range below ends at 249.
    fuzzExpect(g.address >= 1 && g.address <= 250, "--address out of range", bytes);
    fuzzExpect(g.timeoutMs >= 10 && g.timeoutMs <= 10000, "--timeout out of range", bytes);
    fuzzExpect(g.retries >= 0 && g.retries <= 10, "--retries out of range", bytes);
    fuzzExpect(!g.port.empty(), "an empty --port", bytes);
    switch (inv.verb) {
    case Invocation::Watch:
        fuzzExpect(inv.watch.intervalMs >= 0 && inv.watch.intervalMs <= 3600000,
                   "--interval out of range", bytes);
        fuzzExpect(inv.watch.count >= 0 && inv.watch.count <= 1000000000L, "--count out of range",
                   bytes);
        break;
    case Invocation::Set:
        // The meaning of value depends on target: a baud rate for Baud, an offset for every other
        // target.
        if (inv.set.target == SetOptions::Baud)
            fuzzExpect(isSensorBaud(inv.set.value), "set baud out of range", bytes);
        else
            fuzzExpect(inv.set.value >= -1000 && inv.set.value <= 1000, "an offset out of range",
                       bytes);
        break;
    case Invocation::Find: {
        const std::vector<int>& bauds = inv.find.bauds;
        fuzzExpect(!bauds.empty(), "find without rates", bytes);
        for (std::size_t i = 0; i < bauds.size(); ++i) {
            fuzzExpect(isSensorBaud(bauds[i]), "--bauds out of range", bytes);
            // Searches only the entries before i, and find returns the end of that stretch when
            // nothing matches, so equality means a first occurrence. With 9600, 4800, 9600 the
            // search at i = 2 stops at position 0 and the check fails.
            fuzzExpect(std::find(bauds.begin(), bauds.begin() + static_cast<long>(i), bauds[i]) ==
                           bauds.begin() + static_cast<long>(i),
                       "a rate twice in --bauds", bytes);
        }
        // The three comparisons together bound both ends; from equal to to, a single address,
        // passes.
        fuzzExpect(inv.find.range.from >= 1 && inv.find.range.from <= inv.find.range.to &&
                       inv.find.range.to <= 249,
                   "--from/--to out of range", bytes);
        break;
    }
    case Invocation::Calibrate:
        // Tests whether a reading was given, not its value, so a temperature of 0 counts.
        fuzzExpect(inv.calibrate.temperature || inv.calibrate.humidity, "calibrate nothing", bytes);
        if (inv.calibrate.temperature)
            fuzzExpect(*inv.calibrate.temperature >= -4000 && *inv.calibrate.temperature <= 12500,
                       "--temperature out of range", bytes);
        if (inv.calibrate.humidity)
            fuzzExpect(*inv.calibrate.humidity >= 0 && *inv.calibrate.humidity <= 10000,
                       "--humidity out of range", bytes);
        fuzzExpect(inv.calibrate.samples >= 1 && inv.calibrate.samples <= 100,
                   "--samples out of range", bytes);
        break;
    case Invocation::Unpublish:
        fuzzExpect(!inv.unpublish.mqtt.broker.host.empty(), "unpublish without a broker", bytes);
        fuzzExpect(!inv.unpublish.mqtt.prefix.empty(), "unpublish without a prefix", bytes);
        break;
    // This verb takes its file path from the watch options, so the check reads inv.watch.
    case Invocation::MarkDown:
        fuzzExpect(!inv.watch.prometheusFile.empty(), "mark-down without a textfile", bytes);
        break;
    case Invocation::Ports:
    case Invocation::Read:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    // Starts with one empty argument so that back() is valid from the first byte. Empty input
    // therefore gives one empty argument, and two NULs in a row give an empty one between their
    // neighbours.
    std::vector<std::string> args(1);
    for (const std::uint8_t b : bytes) {
        if (b == 0)
            args.emplace_back();
        else
            args.back() += static_cast<char>(b);
    }
    const ParsedCommandLine parsed = parseCommandLine(args);
    if (parsed.invocation) {
        fuzzExpect(parsed.status == 0 && parsed.err.empty(), "accepted with an error", bytes);
        checkRanges(*parsed.invocation, bytes);
    } else {
        // No invocation with status 0 is a legal outcome and needs no message; status 2 must come
        // with one.
        fuzzExpect(parsed.status == 0 || parsed.status == 2, "an exit status not 0 or 2", bytes);
        fuzzExpect(parsed.status == 0 || !parsed.err.empty(), "refused in silence", bytes);
    }
    return 0;
}
