// ht2207k-cli: the HT2207K sensor from the command line, for scripts and the field.

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/output_event_text.h"
#include "cli/session.h"
#include "cli/stop_signal.h"
#include "outputs/output_event.h"
#include "outputs/standard_output.h"
#include "words/catalogue.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

using namespace ht2207k::cli;
using ht2207k::outputs::outputLost;
using ht2207k::outputs::writeOut;

namespace {

int run(const Invocation& inv) {
    // Every verb that talks to the sensor ends promptly, and in its own words, on a stop.
    if (inv.verb != Invocation::Ports)
        catchStopSignals();
    switch (inv.verb) {
    case Invocation::Ports:
        return runPorts();
    case Invocation::Read:
        return runRead(inv.global);
    case Invocation::Watch:
        return runWatch(inv.global, inv.watch);
    case Invocation::Set:
        return runSet(inv.global, inv.set);
    case Invocation::Find:
        return runFind(inv.global, inv.find);
    case Invocation::Calibrate:
        return runCalibrate(inv.global, inv.calibrate);
    case Invocation::Unpublish:
        return runUnpublish(inv.global, inv.unpublish);
    case Invocation::Monitor:
        return runMonitor(inv.global, inv.monitor);
    case Invocation::MarkDown:
        return runMarkDown(inv.global, inv.watch);
    case Invocation::Diag:
        return runDiag(inv.global, inv.diag);
    }
    return kExitUsage;
}

} // namespace

int main(int argc, char* argv[]) {
    ht2207k::words::openCatalogue(argv[0]);
    // A reader that went away (watch | head -1) is lost output, seen as EPIPE by the write,
    // so the watch ends as a stop does: summary, lock released, the outputs told.
    std::signal(SIGPIPE, SIG_IGN);
    // What the outputs say while they run reads as the rest of the program's messages.
    ht2207k::outputs::setEventSink(
        [](const ht2207k::outputs::OutputEvent& event) { printError(outputEventText(event)); });
    const ParsedCommandLine parsed =
        parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.out.empty())
        writeOut(parsed.out);
    std::fputs(parsed.err.c_str(), stderr);
    const int status = parsed.invocation ? run(*parsed.invocation) : parsed.status;
    // A script must not read success when the readings, the list or the help went nowhere.
    if (status == kExitDone && outputLost())
        return kExitOutputLost;
    return status;
}
