// ht2207k-bench: measures the tool against the simulator (see bench/run.sh).
//   ht2207k-bench tool BAUD POLL_SECONDS IDLE_SECONDS   (COM1 from HT2207K_COM1)
//   ht2207k-bench mbpoll DEVICE BAUD SECONDS
//   ht2207k-bench raw DEVICE BAUD SECONDS
//   ht2207k-bench startup RUNS
// Each prints "key value" lines.

#include "mbpollrun.h"
#include "rawrun.h"
#include "startuprun.h"
#include "toolrun.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "startup-child" && argc > 2)
        return startupChild(argc, argv, argv[2]);
    if (mode == "startup" && argc > 2)
        return runStartup("/proc/self/exe", std::atoi(argv[2]));
    if (mode == "mbpoll" && argc > 4)
        return runMbpoll(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    if (mode == "raw" && argc > 4)
        return runRawMaster(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    if (mode == "tool" && argc > 4) {
        QApplication app(argc, argv);
        return runTool(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    }
    std::fprintf(stderr, "usage: ht2207k-bench tool BAUD POLL_S IDLE_S | mbpoll DEVICE BAUD S | "
                         "raw DEVICE BAUD S | startup RUNS\n");
    return 2;
}
