// ht2207k-bench: measures the tool against the simulator (see bench/run.sh).
//   ht2207k-bench tool BAUD POLL_SECONDS IDLE_SECONDS   (COM1 from HT2207K_COM1)
//   ht2207k-bench mbpoll DEVICE BAUD SECONDS
//   ht2207k-bench raw DEVICE BAUD SECONDS
//   ht2207k-bench poller DEVICE BAUD SECONDS
//   ht2207k-bench startup RUNS DRIVER [NAME=HT2207K_BINARY...]   (BENCH_INSTRUCTIONS=1: counts)
// Each prints "key value" lines.

#include "mbpollrun.h"
#include "pollerrun.h"
#include "rawrun.h"
#include "startuprun.h"
#include "toolrun.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "startup-child" && argc > 2)
        return startupChild(argc, argv, argv[2]);
    if (mode == "startup" && argc > 3) {
        // Further arguments NAME=BINARY: built ht2207k programs, driven by the library argv[3].
        std::vector<StartProgram> programs;
        for (int i = 4; i < argc; ++i) {
            const std::string arg = argv[i];
            const auto eq = arg.find('=');
            if (eq != std::string::npos)
                programs.push_back({arg.substr(0, eq), {arg.substr(eq + 1)}, argv[3]});
        }
        const std::string self = std::filesystem::canonical("/proc/self/exe").string();
        return runStartup(self.c_str(), std::atoi(argv[2]),
                          std::getenv("BENCH_INSTRUCTIONS") != nullptr, programs);
    }
    if (mode == "mbpoll" && argc > 4)
        return runMbpoll(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    if (mode == "raw" && argc > 4)
        return runRawMaster(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    if (mode == "poller" && argc > 4) {
        QApplication app(argc, argv);
        return runPoller(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    }
    if (mode == "tool" && argc > 4) {
        QApplication app(argc, argv);
        return runTool(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    }
    std::fprintf(stderr,
                 "usage: ht2207k-bench tool BAUD POLL_S IDLE_S | mbpoll DEVICE BAUD S | "
                 "raw DEVICE BAUD S | poller DEVICE BAUD S | startup RUNS DRIVER [NAME=BIN...]\n");
    return 2;
}
