#pragma once

#include "childprocess.h"
#include "output_text.h"
#include "test_folder.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

// ht2207k-sim with its tap, for the tests of ht2207k-cli monitor: a master on the link, the
// monitor on the tap as a second adapter on the same pair. Going, it stops the simulator and
// removes its folder.
struct BusWithTap {
    TestFolder folder{"ht2207k-monitor"};
    std::string link = (folder.path() / "L").string();
    std::string tap = (folder.path() / "T").string();
    std::unique_ptr<ChildProcess> sim;

    // Empty once it serves; else what went wrong.
    std::string start(const std::vector<std::string>& extra) {
        std::vector<std::string> args{"--link", link, "--tap", tap, "--tap-batch", "16"};
        args.insert(args.end(), extra.begin(), extra.end());
        sim = std::make_unique<ChildProcess>(HT2207K_SIM_PATH, args);
        if (!sim->waitForOutput(" baud)\n", std::chrono::seconds(10)))
            return "the simulator did not serve: " + sim->out() + sim->err();
        return {};
    }
};

// The monitor on `port`, once it listens; its output in the failure when it does not.
inline std::unique_ptr<ChildProcess> startMonitor(const std::string& port,
                                                  const std::vector<std::string>& more,
                                                  const std::string& program = HT2207K_CLI_PATH,
                                                  std::vector<std::string> before = {},
                                                  const std::vector<std::string>& env = {}) {
    before.insert(before.end(), {"-p", port, "monitor"});
    before.insert(before.end(), more.begin(), more.end());
    auto monitor = std::make_unique<ChildProcess>(program, before, env);
    if (!monitor->waitForError("listening on ", std::chrono::seconds(10)))
        return nullptr;
    return monitor;
}

// Each line of -f json's output as a JSON object.
inline std::vector<nlohmann::json> jsonFrames(const std::string& out) {
    std::vector<nlohmann::json> frames;
    for (const std::string& line : linesOf(out))
        frames.push_back(nlohmann::json::parse(line));
    return frames;
}

// A number the JSON carries with two decimals, in hundredths.
inline long hundredthsOf(const nlohmann::json& number) {
    return std::lround(number.get<double>() * 100);
}
