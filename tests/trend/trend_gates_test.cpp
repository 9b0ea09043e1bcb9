// ht2207k-trend's headless runs as a script on a test bench meets them: the report and its
// gates without a display, output that cannot be written, and logs whose clock lied.
// The JSON report is read as JSON.

#include "childprocess.h"
#include "test_folder.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr auto kRunWait = 60s;

const char kHeader[] =
    "time,address,temperature_c,humidity_rh,temperature_offset_c,humidity_offset_rh,baud\n";

// 2026-12-30T00:00:00Z plus `seconds`, as ht2207k-cli writes it.
std::string stamp(long seconds) {
    const long day = 30 + seconds / 86400;
    const long inDay = seconds % 86400;
    char text[64];
    std::snprintf(text, sizeof text, "2026-12-%02ldT%02ld:%02ld:%02ld.000Z", day, inDay / 3600,
                  inDay / 60 % 60, inDay % 60);
    return text;
}

std::string row(const std::string& time, int address, double temperature, double humidity = 50.0) {
    char text[160];
    std::snprintf(text, sizeof text, "%s,%d,%.2f,%.2f,0.00,0.00,9600\n", time.c_str(), address,
                  temperature, humidity);
    return text;
}

class TrendGates : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_folder.made());
        // Two hours at a row a minute, +1 °C per 24 h.
        std::ofstream steady(m_dir / "steady.csv");
        steady << kHeader;
        for (int i = 0; i < 120; ++i)
            steady << row(stamp(i * 60L), 1, 25.0 + i / 1440.0);
    }
    std::string path(const char* name) const { return (m_dir / name).string(); }

    // No display at all, and a platform that would need one: a run that made a window, or a
    // widgets' application, could not start.
    std::vector<std::string> noDisplay() const {
        return {"QT_QPA_PLATFORM=xcb",
                "DISPLAY=", "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR=" + m_dir.string()};
    }
    Finished trend(const std::vector<std::string>& args) {
        return runProgram(HT2207K_TREND_PATH, args, noDisplay(), kRunWait);
    }
    // Through the shell, standard output pointed by `redirect`; on the offscreen platform, so
    // that only the output is at stake.
    Finished trendInto(const std::string& redirect, const std::vector<std::string>& args) {
        std::vector<std::string> shell{"-c", "exec \"$0\" \"$@\" " + redirect, HT2207K_TREND_PATH};
        shell.insert(shell.end(), args.begin(), args.end());
        return runProgram("/bin/sh", shell,
                          {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + m_dir.string()},
                          kRunWait);
    }
    Json report(const std::vector<std::string>& args, int status) {
        std::vector<std::string> all{"--report", "json"};
        all.insert(all.end(), args.begin(), args.end());
        const Finished run = trend(all);
        EXPECT_EQ(run.status, status) << run.err << run.out;
        const Json json = Json::parse(run.out, nullptr, false);
        EXPECT_FALSE(json.is_discarded()) << run.out;
        return json;
    }

    TestFolder m_folder{"ht2207k-gates"};
    const fs::path& m_dir = m_folder.path();
};

TEST_F(TrendGates, TheReportAndTheGatesNeedNoDisplay) {
    const Json json = report({path("steady.csv")}, 0);
    EXPECT_EQ(json["files"][0]["rows"], 120) << json.dump();
    const Finished gate = trend({"--max-drift", "5C", path("steady.csv")});
    EXPECT_EQ(gate.status, 0) << gate.err;
    EXPECT_EQ(gate.err, "");
    const Finished text = trend({"--report", "text", path("steady.csv")});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.err, "");
}

TEST_F(TrendGates, OutputThatCannotBeWrittenExitsOne) {
    const std::vector<std::vector<std::string>> invocations{
        {"--report", "json", path("steady.csv")},
        {"--report", "text", path("steady.csv")},
        {"--help"},
        {"--version"},
    };
    for (const auto& [redirect, cause] :
         {std::pair{std::string(">/dev/full"), std::string("No space left on device")},
          std::pair{std::string(">&-"), std::string("Bad file descriptor")}}) {
        for (const std::vector<std::string>& args : invocations) {
            const Finished run = trendInto(redirect, args);
            EXPECT_EQ(run.status, 1) << redirect << " " << args.front() << ": " << run.err;
            EXPECT_EQ(run.err, "ht2207k-trend: cannot write to standard output: " + cause + "\n")
                << redirect << " " << args.front();
        }
    }
}

} // namespace
