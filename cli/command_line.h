#pragma once

#include "cli/option_values.h"
#include "outputs/mqtt_options.h"

#include <optional>
#include <string>
#include <vector>

namespace ht2207k::cli {

// ht2207k-cli's command line: global options, then one verb and its own options.

struct WatchOptions {
    int intervalMs = 1000; // the period of a cycle, which asks every address once
    long count = 0;        // cycles; 0: until Ctrl-C or SIGTERM
    std::string file;
    std::string prometheusFile; // a node_exporter textfile, rewritten after every cycle
    bool waitForPort = false;   // a device missing at the start is waited for, as after a pull
    outputs::MqttOptions mqtt;
};

struct SetOptions {
    enum Target { TemperatureOffset, HumidityOffset, Baud } target = TemperatureOffset;
    int value = 0; // hundredths for the offsets, the rate for Baud
};

struct FindOptions {
    std::vector<int> bauds;
    ScanRange range;
    bool rangeGiven = false;
    bool all = false; // on through every rate after a sensor was found
};

struct CalibrateOptions {
    std::optional<int> temperature; // reference, hundredths
    std::optional<int> humidity;
    int samples = 5;
    std::string record;        // --record: one line a run appended there
    std::string referenceName; // --reference-name: the reference instrument, free text
};

struct DiagOptions {
    long requests = 200;
    std::string fromLog; // a traffic log to count instead of the line
};

struct MonitorOptions {
    long frames = 0; // frames to print, garbage included; 0: until Ctrl-C or SIGTERM
    std::string file;
};

struct UnpublishOptions {
    outputs::MqttOptions mqtt;
};

struct Invocation {
    enum Verb {
        Ports,
        Read,
        Watch,
        Set,
        Find,
        Calibrate,
        Unpublish,
        MarkDown,
        Diag,
        Monitor
    } verb = Read;
    GlobalOptions global;
    WatchOptions watch;
    SetOptions set;
    FindOptions find;
    CalibrateOptions calibrate;
    UnpublishOptions unpublish;
    DiagOptions diag;
    MonitorOptions monitor;
};

// What the command line asks for, or, for --help, --version and bad usage, the text to print
// and the exit status (0 or 2). Checks every value and reads the --config files; opens no
// port and sends nothing.
struct ParsedCommandLine {
    std::optional<Invocation> invocation;
    int status = 0;
    std::string out; // for standard output (help, version)
    std::string err; // for standard error (bad usage)
};
ParsedCommandLine parseCommandLine(const std::vector<std::string>& args);

} // namespace ht2207k::cli
