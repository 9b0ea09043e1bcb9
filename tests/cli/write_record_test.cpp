// calibrate --record and --audit of set and calibrate, through ht2207k-cli against
// ht2207k-sim (and a second one that ignores its offsets): every line parsed as JSON and held
// against what `read -f json` finds the sensor holds afterwards.

#include "childprocess.h"
#include "output_text.h"
#include "sim_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <fstream>
#include <pwd.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

constexpr auto kRunWait = 60s;

std::vector<Json> jsonLines(const std::string& path) {
    std::ifstream file(path);
    std::vector<Json> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(Json::parse(line, nullptr, false));
    return lines;
}

std::string me() {
    const passwd* user = getpwuid(geteuid());
    return user ? user->pw_name : "";
}

class WriteRecords : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        m_record = (m_dir / "calibrations.jsonl").string();
        m_audit = (m_dir / "writes.jsonl").string();
    }

    std::string m_record, m_audit;
    std::unique_ptr<ChildProcess> m_deaf;

    Finished cliOn(const std::string& port, std::vector<std::string> args) {
        args.insert(args.begin(), {"-p", port});
        return runProgram(HT2207K_CLI_PATH, args, {}, kRunWait);
    }
    Finished cli(std::vector<std::string> args) { return cliOn(m_link, std::move(args)); }
    // What the sensor holds, as `read -f json` gives it.
    Json held(const std::string& port) {
        const Finished read = cliOn(port, {"-f", "json", "read"});
        EXPECT_EQ(read.status, 0) << read.err;
        return Json::parse(read.out, nullptr, false);
    }
    Json held() { return held(m_link); }
    // A second simulated sensor, one that takes its offsets but does not add them: a
    // calibration of it writes the old offset back. Its link; empty when it did not serve.
    std::string startDeafSim() {
        const std::string link = (m_dir / "ttyDeaf").string();
        m_deaf = std::make_unique<ChildProcess>(
            HT2207K_SIM_PATH,
            std::vector<std::string>{"--link", link, "--steady", "--ignore-offsets"});
        if (!m_deaf->waitForOutput(" baud)\n", kSimStartWait)) {
            ADD_FAILURE() << "the second simulator did not serve: " << m_deaf->err();
            return {};
        }
        return link;
    }
    // Waits, within a bound, until the simulator has logged `text` more than `seen` times.
    bool simLogged(const std::string& text, std::size_t seen) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (countOf(m_sim->err(), text) <= seen)
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            else
                std::this_thread::sleep_for(10ms);
        return true;
    }
};

// A quantity of the record against the reading taken after the run.
void expectAfterIsHeld(const Json& quantity, const Json& reading, const char* offset,
                       const char* value) {
    EXPECT_EQ(quantity["after"]["offset"], reading[offset]) << quantity << "\n" << reading;
    EXPECT_EQ(quantity["after"]["reading"], reading[value]) << quantity << "\n" << reading;
}

TEST_F(WriteRecords, EachCalibrationLeavesOneLineWithItsResultAndWhatTheSensorHolds) {
    ASSERT_TRUE(startSim({"--temperature", "25", "--humidity", "60"}));

    // Moved.
    Finished run =
        cli({"--operator", "A. Tech", "calibrate", "--temperature", "24.5", "--humidity", "61",
             "--samples", "2", "--reference-name", "HM70 \"ref\" #5", "--record", m_record});
    EXPECT_EQ(run.status, 0) << run.err;
    const Json afterMoved = held();
    // Within the noise: the sensor already reads the reference.
    run = cli({"calibrate", "--temperature", "24.5", "--samples", "1", "--record", m_record});
    EXPECT_EQ(run.status, 0) << run.err;
    const Json afterNoise = held();
    // Restored: a sensor that does not add its offset.
    const std::string deaf = startDeafSim();
    ASSERT_FALSE(deaf.empty());
    ASSERT_EQ(cliOn(deaf, {"set", "temperature-offset", "0.3"}).status, 0);
    run =
        cliOn(deaf, {"calibrate", "--temperature", "24.5", "--samples", "1", "--record", m_record});
    EXPECT_EQ(run.status, 5) << run.err;
    const Json afterRestored = held(deaf);
    // Interrupted by Ctrl-C once the new offset is in: the old one goes back. The samples after
    // take seven seconds, ample time for the signal to land among them.
    const std::size_t writes = countOf(m_sim->err(), "<- 01 06 0A 00");
    ChildProcess stopped(HT2207K_CLI_PATH, {"-p", m_link, "calibrate", "--temperature", "30",
                                            "--samples", "8", "--record", m_record});
    ASSERT_TRUE(simLogged("<- 01 06 0A 00", writes)) << m_sim->err();
    stopped.signal(SIGINT);
    EXPECT_EQ(stopped.waitExit(kRunWait), 130) << stopped.err();
    const Json afterStop = held();

    const std::vector<Json> lines = jsonLines(m_record);
    ASSERT_EQ(lines.size(), 4u);

    const Json& moved = lines[0];
    EXPECT_EQ(moved["port"], m_link);
    EXPECT_EQ(moved["address"], 1);
    EXPECT_EQ(moved["operator"], "A. Tech");
    EXPECT_EQ(moved["reference"], "HM70 \"ref\" #5");
    EXPECT_EQ(moved["reference_temperature_c"], 24.5);
    EXPECT_EQ(moved["reference_humidity_rh"], 61.0);
    EXPECT_EQ(moved["samples"], 2);
    EXPECT_EQ(moved["stopped_by"], nullptr);
    EXPECT_EQ(moved["after_read_back"], true);
    EXPECT_EQ(moved["temperature"]["result"], "moved");
    EXPECT_EQ(moved["temperature"]["before"], (Json{{"offset", 0.0}, {"reading", 25.0}}));
    EXPECT_EQ(moved["temperature"]["change"], -0.5);
    EXPECT_EQ(moved["temperature"]["tolerance"], 0.05);
    EXPECT_EQ(moved["humidity"]["result"], "moved");
    expectAfterIsHeld(moved["temperature"], afterMoved, "temperature_offset_c", "temperature_c");
    expectAfterIsHeld(moved["humidity"], afterMoved, "humidity_offset_rh", "humidity_rh");

    const Json& noise = lines[1];
    EXPECT_EQ(noise["operator"], me());
    EXPECT_EQ(noise["reference"], nullptr);
    EXPECT_EQ(noise["humidity"], nullptr);
    EXPECT_EQ(noise["temperature"]["result"], "within_noise");
    expectAfterIsHeld(noise["temperature"], afterNoise, "temperature_offset_c", "temperature_c");

    const Json& restored = lines[2];
    EXPECT_EQ(restored["port"], deaf);
    EXPECT_EQ(restored["temperature"]["result"], "restored");
    EXPECT_EQ(restored["temperature"]["change"], 0.0);
    EXPECT_EQ(restored["temperature"]["before"]["offset"], 0.3);
    expectAfterIsHeld(restored["temperature"], afterRestored, "temperature_offset_c",
                      "temperature_c");

    const Json& stop = lines[3];
    EXPECT_EQ(stop["stopped_by"], "SIGINT");
    EXPECT_EQ(stop["after_read_back"], true);
    EXPECT_EQ(stop["temperature"]["result"], "restored");
    EXPECT_EQ(stop["temperature"]["change"], nullptr); // stopped before the samples after
    EXPECT_EQ(stop["temperature"]["before"]["offset"], afterNoise["temperature_offset_c"]);
    expectAfterIsHeld(stop["temperature"], afterStop, "temperature_offset_c", "temperature_c");
}

// A stop before anything was written: nothing changed, which the record says after reading it.
TEST_F(WriteRecords, ARunStoppedBeforeItsWriteRecordsTheSensorUnchanged) {
    ASSERT_TRUE(startSim({"--temperature", "25", "--humidity", "60"}));
    ChildProcess stopped(HT2207K_CLI_PATH, {"-p", m_link, "calibrate", "--humidity", "50",
                                            "--samples", "50", "--record", m_record});
    ASSERT_TRUE(simLogged("<- 01 03", 0)) << m_sim->err();
    stopped.signal(SIGTERM);
    EXPECT_EQ(stopped.waitExit(kRunWait), 143) << stopped.err();
    const Json after = held();
    EXPECT_EQ(countOf(m_sim->err(), "<- 01 06"), 0u) << m_sim->err();

    const std::vector<Json> lines = jsonLines(m_record);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["stopped_by"], "SIGTERM");
    EXPECT_EQ(lines[0]["temperature"], nullptr);
    EXPECT_EQ(lines[0]["humidity"]["result"], "unchanged");
    EXPECT_EQ(lines[0]["humidity"]["before"], (Json{{"offset", nullptr}, {"reading", nullptr}}));
    expectAfterIsHeld(lines[0]["humidity"], after, "humidity_offset_rh", "humidity_rh");
}

// A sensor gone once the new offset is in: neither the samples after nor the old offset's
// write get an answer, and the record says what the sensor holds is not known.
TEST_F(WriteRecords, ASensorGoneAfterTheWriteIsRecordedUncertainAndUnread) {
    ASSERT_TRUE(startSim({"--temperature", "25", "--vanish-after", "2"}));
    const Finished run = cli({"-t", "100", "--audit", m_audit, "calibrate", "--temperature", "24",
                              "--samples", "1", "--record", m_record});
    EXPECT_EQ(run.status, 4) << run.err;

    const std::vector<Json> lines = jsonLines(m_record);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["after_read_back"], false);
    EXPECT_EQ(lines[0]["stopped_by"], nullptr);
    const Json& t = lines[0]["temperature"];
    EXPECT_EQ(t["result"], "uncertain");
    EXPECT_EQ(t["before"], (Json{{"offset", 0.0}, {"reading", 25.0}}));
    EXPECT_EQ(t["after"], (Json{{"offset", nullptr}, {"reading", nullptr}}));
    EXPECT_EQ(t["change"], nullptr);
    // The write answered, then nothing read back.
    const std::vector<Json> writes = jsonLines(m_audit);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0]["written"], -1.0);
    EXPECT_EQ(writes[0]["read_back"], nullptr);
    EXPECT_EQ(writes[0]["verified"], false);
}

// The audit line of a write against the readings before and after it.
void expectWrite(const Json& line, const std::string& program, const std::string& reg,
                 const Json& before, double written, const Json& after, const char* key) {
    EXPECT_EQ(line["program"], program) << line;
    EXPECT_EQ(line["register"], reg) << line;
    EXPECT_EQ(line["before"], before[key]) << line << "\n" << before;
    EXPECT_EQ(line["written"], written) << line;
    EXPECT_EQ(line["read_back"], after[key]) << line << "\n" << after;
    EXPECT_EQ(line["verified"], after[key] == written) << line;
}

TEST_F(WriteRecords, TheAuditHasALineForEveryWriteWithWhatTheSensorHeldBefore) {
    ASSERT_TRUE(startSim({"--temperature", "25", "--humidity", "60"}));
    const Json first = held();
    Finished run = cli({"--audit", m_audit, "set", "temperature-offset", "0.3"});
    EXPECT_EQ(run.status, 0) << run.err;
    const Json second = held();
    run = cli({"--audit", m_audit, "--operator", "B", "set", "humidity-offset", "-1.25"});
    EXPECT_EQ(run.status, 0) << run.err;
    const Json third = held();
    run = cli({"--audit", m_audit, "calibrate", "--temperature", "24.5", "--samples", "1"});
    EXPECT_EQ(run.status, 0) << run.err;
    const Json fourth = held();
    const std::string deaf = startDeafSim();
    ASSERT_FALSE(deaf.empty());
    ASSERT_EQ(cliOn(deaf, {"set", "temperature-offset", "0.3"}).status, 0);
    const Json deafBefore = held(deaf);
    run = cliOn(deaf, {"--audit", m_audit, "calibrate", "--temperature", "24.5", "--samples", "1"});
    EXPECT_EQ(run.status, 5) << run.err;
    const Json deafAfter = held(deaf);

    const std::vector<Json> lines = jsonLines(m_audit);
    ASSERT_EQ(lines.size(), 5u);
    expectWrite(lines[0], "ht2207k-cli set", "0A00", first, 0.3, second, "temperature_offset_c");
    EXPECT_EQ(lines[0]["operator"], me());
    EXPECT_EQ(lines[0]["port"], m_link);
    EXPECT_EQ(lines[0]["address"], 1);
    expectWrite(lines[1], "ht2207k-cli set", "0A02", second, -1.25, third, "humidity_offset_rh");
    EXPECT_EQ(lines[1]["operator"], "B");
    expectWrite(lines[2], "ht2207k-cli calibrate", "0A00", third, -0.5, fourth,
                "temperature_offset_c");
    // The deaf sensor: its new offset -0.20 read back, then the old 0.30 written back over it.
    expectWrite(lines[3], "ht2207k-cli calibrate", "0A00", deafBefore, -0.2,
                Json{{"temperature_offset_c", -0.2}}, "temperature_offset_c");
    expectWrite(lines[4], "ht2207k-cli calibrate", "0A00", Json{{"temperature_offset_c", -0.2}},
                0.3, deafAfter, "temperature_offset_c");
    for (const Json& line : lines)
        EXPECT_EQ(line["verified"], true) << line;
}

// audit, operator and calibrate's record from a config file, as from the command line.
TEST_F(WriteRecords, AConfigFileNamesTheAuditTheOperatorAndTheRecord) {
    ASSERT_TRUE(startSim({"--temperature", "25", "--humidity", "60"}));
    const std::string config = (m_dir / "line.conf").string();
    std::ofstream(config) << "audit = " << Json(m_audit) << "\noperator = \"C. Fig\"\n"
                          << "[calibrate]\nrecord = " << Json(m_record)
                          << "\nreference-name = \"Ref 7\"\n";
    const Finished run =
        cli({"--config", config, "calibrate", "--temperature", "24", "--samples", "1"});
    EXPECT_EQ(run.status, 0) << run.err;
    const Json after = held();

    const std::vector<Json> writes = jsonLines(m_audit);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0]["operator"], "C. Fig");
    EXPECT_EQ(writes[0]["written"], -1.0);
    const std::vector<Json> records = jsonLines(m_record);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["operator"], "C. Fig");
    EXPECT_EQ(records[0]["reference"], "Ref 7");
    EXPECT_EQ(records[0]["temperature"]["result"], "moved");
    expectAfterIsHeld(records[0]["temperature"], after, "temperature_offset_c", "temperature_c");
}

} // namespace
