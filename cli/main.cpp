// ht2207k-cli: the HT2207K sensor from the command line, for scripts and the field.

#include "cli/commands.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace ht2207k::cli;

int main(int argc, char* argv[]) {
    const ParsedCommandLine parsed =
        parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    std::fputs(parsed.out.c_str(), stdout);
    std::fputs(parsed.err.c_str(), stderr);
    if (!parsed.invocation)
        return parsed.status;
    const Invocation& inv = *parsed.invocation;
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
    }
    return 2;
}
