// ht2207k-trend's benchmark: a week at one row a second opened and drawn (the export renders
// the window's chart, offscreen), its A4 PDF report beside gnuplot's pdfcairo of the same
// file, and the cost of following a file that gains 20 rows a second. Prints Markdown. Not a test: its figures depend on the machine.
//   ht2207k-trend-bench PATH/TO/ht2207k-trend [FOLLOW_SECONDS]

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// 604800 rows.
constexpr int kWeekRows = 7 * 24 * 3600;
constexpr char kHeader[] =
    "time,address,temperature_c,humidity_rh,temperature_offset_c,humidity_offset_rh,baud\n";

// Row i of a sensor drifting slowly, with a little noise, from 2026-12-24T00:00:00+01:00.
int row(char* out, std::size_t size, long i) {
    // Row 90061 is day 1, second 3661, so it is stamped 2026-12-25T01:01:01. The day is not
    // carried into the next month, so i has to stay below 691200, where 24 + 7 is still the 31st.
    const long day = i / 86400, second = i % 86400;
    // Over the week the temperature rises from 25 to 26.4 and the humidity falls from 50 to 43.
    // The remainders give repeatable noise of up to 0.05 and 0.12 either way. The larger product
    // reaches about 6.3e10, so it needs a 64-bit long.
    const double t = 25.0 + 0.2 * static_cast<double>(i) / 86400 + ((i * 7919) % 11 - 5) * 0.01;
    const double h = 50.0 - static_cast<double>(i) / 86400 + ((i * 104729) % 13 - 6) * 0.02;
    // Returns the length without the terminating zero, which the callers pass on to fwrite. A row
    // takes about 60 characters, well within their 128-byte buffers.
    return std::snprintf(out, size,
                         "2026-12-%02ldT%02ld:%02ld:%02ld.000+01:00,1,%.2f,%.2f,0.00,0.00,9600\n",
                         24 + day, second / 3600, second / 60 % 60, second % 60, t, h);
}

void writeRows(const fs::path& path, long rows) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(kHeader, f);
    char line[128];
    for (long i = 0; i < rows; ++i) {
        const int length = row(line, sizeof line, i);
        std::fwrite(line, 1, static_cast<std::size_t>(length), f);
    }
    std::fclose(f);
}

// Starts a program without waiting for it; the caller has to reap the returned pid. With `quiet`,
// both its output streams go to /dev/null, so that nothing it prints mixes with the Markdown.
pid_t start(const std::vector<std::string>& args, bool quiet) {
    // The child would otherwise write out the report's unflushed lines again.
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (quiet &&
            (!std::freopen("/dev/null", "w", stderr) || !std::freopen("/dev/null", "w", stdout)))
            _exit(126);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // execv does not search PATH, so args[0] has to be a path, as both the tool's absolute
        // path and gnuplot's are.
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

struct Run {
    double seconds = 0;
    double maxRssMB = 0;
    // Stays -1 for a run that did not exit by itself, such as one ended by a signal.
    int status = -1;
};

Run runToEnd(const std::vector<std::string>& args) {
    const auto begin = Clock::now();
    const pid_t pid = start(args, true);
    int status = 0;
    rusage usage{};
    // wait4 returns the usage of this one child, where getrusage(RUSAGE_CHILDREN) would give the
    // largest peak of all children reaped so far.
    wait4(pid, &status, 0, &usage);
    return {std::chrono::duration<double>(Clock::now() - begin).count(),
            static_cast<double>(usage.ru_maxrss) / 1024.0,
            WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// User plus system CPU seconds of a running process.
double cpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // The program name stands in parentheses and may itself hold blanks or a ")", so splitting
    // starts after the last one. Two characters on is field 3, the state, which becomes index 0;
    // field 14 is therefore index 11.
    const std::size_t close = text.rfind(')');
    std::vector<std::string> fields;
    std::size_t at = close + 2;
    while (at < text.size()) {
        const std::size_t space = text.find(' ', at);
        fields.push_back(text.substr(at, space - at));
        if (space == std::string::npos)
            break;
        at = space + 1;
    }
    // utime and stime are fields 14 and 15, the 12th and 13th after the name.
    return (std::stod(fields.at(11)) + std::stod(fields.at(12))) /
           static_cast<double>(sysconf(_SC_CLK_TCK));
}

double rssMB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:"))
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

struct Follow {
    double cpuPercent = 0;
    double rssMB = 0;
    long rowsAdded = 0;
};

// The window following `path`, which gains 20 rows a second for `seconds` after it has read
// what was there; the CPU it took meanwhile, as a share of one core.
Follow follow(const std::string& trend, const fs::path& path, long rowsThere, int seconds) {
    const pid_t pid = start({trend, path.string()}, true);
    // Settled: it has read the file and drawn the first frame when its CPU time stops moving.
    double last = -1;
    // Gives up waiting after 100 looks, about 50 s. The exact comparison below works because both
    // values come from whole clock ticks, and the -1 makes sure at least two readings are taken.
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const double now = cpuSeconds(pid);
        if (now == last)
            break;
        last = now;
    }
    std::FILE* f = std::fopen(path.c_str(), "a");
    char line[128];
    const double cpuBefore = cpuSeconds(pid);
    const auto begin = Clock::now();
    long added = 0;
    for (auto next = begin; std::chrono::duration<double>(next - begin).count() < seconds;) {
        // Deadlines advance from the start and not from the current time, so a late wake-up does
        // not slow the overall rate. In 30 s that makes 600 rows.
        next += std::chrono::milliseconds(50);
        std::this_thread::sleep_until(next);
        // Continues the numbering where the file ended, so the timestamps go on without a gap or a
        // repeat.
        const int length = row(line, sizeof line, rowsThere + added);
        std::fwrite(line, 1, static_cast<std::size_t>(length), f);
        // Without the flush, rows would sit in the stdio buffer and reach the file in large lumps
        // instead of one every 50 ms.
        std::fflush(f);
        ++added;
    }
    // Its last rows read too.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Includes the half second above, since the CPU reading below covers it too.
    const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
    // Both readings need the process alive, so they come before the SIGTERM.
    Follow result{100.0 * (cpuSeconds(pid) - cpuBefore) / elapsed, rssMB(pid), added};
    std::fclose(f);
    kill(pid, SIGTERM);
    // Reaps the child, so it does not linger as a zombie through the next measurement.
    waitpid(pid, nullptr, 0);
    return result;
}

// Five runs of a command: each, then the median and the worst time and memory.
std::vector<Run> fiveRuns(const std::vector<std::string>& args) {
    std::printf("| run | wall time (s) | peak resident (MB) | exit |\n|---|---|---|---|\n");
    std::vector<Run> runs;
    for (int i = 0; i < 5; ++i) {
        runs.push_back(runToEnd(args));
        std::printf("| %d | %.3f | %.1f | %d |\n", i + 1, runs.back().seconds, runs.back().maxRssMB,
                    runs.back().status);
    }
    // Sorted after the table is printed, which keeps the table in run order. Index 2 of the five
    // is then the median and the last one the slowest.
    std::sort(runs.begin(), runs.end(),
              [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
    // Searched for separately, because the slowest run need not be the one with the highest peak.
    double memory = 0;
    for (const Run& r : runs)
        memory = std::max(memory, r.maxRssMB);
    std::printf("\nMedian %.3f s, worst %.3f s; at most %.1f MB.\n\n", runs[2].seconds,
                runs.back().seconds, memory);
    return runs;
}

// The A4 report of the week, and gnuplot's pdfcairo drawing both quantities of the same file
// on an A4 page beside it.
void pdfReport(const std::string& trend, const fs::path& dir, const fs::path& week) {
    std::printf("## ht2207k-trend: the A4 report of the week\n\n");
    std::printf("`ht2207k-trend --export out.pdf --max-drift 0.3C,1.5RH week.csv`: the file "
                "read, the chart drawn as vectors, the statistics and the verdicts, start to "
                "exit. Goal: at most 2 s and 200 MB.\n\n");
    fiveRuns({trend, "--export", (dir / "out.pdf").string(), "--max-drift", "0.3C,1.5RH",
              week.string()});
    const char gnuplot[] = "/usr/bin/gnuplot";
    if (!fs::exists(gnuplot)) {
        std::printf("gnuplot is not installed (gnuplot-nox): no peer.\n\n");
        // The tool's own figures are already printed by now; just the comparison is left out.
        return;
    }
    // Built by a function because it is needed twice: with short file names for the printed
    // command, and with the real paths for the run. `every ::1` skips the header line, columns 3
    // and 4 are temperature and humidity, and the empty file name in the second curve repeats the
    // first one's file.
    auto script = [](const std::string& out, const std::string& in) {
        return "set terminal pdfcairo size 21cm,29.7cm; set output '" + out +
               "'; set datafile separator ','; set xdata time; set timefmt '%Y-%m-%dT%H:%M:%S';"
               " set format x '%m-%d %H:%M'; set ytics nomirror; set y2tics; plot '" +
               in +
               "' every ::1 using 1:3 with lines title 'temperature_c', '' every ::1 using 1:4 "
               "axes x1y2 with lines title 'humidity_rh'";
    };
    std::printf("The peer, gnuplot's pdfcairo on the same file (both curves, every row, on an "
                "A4 page; no statistics):\n\n```\ngnuplot -e \"%s\"\n```\n\n",
                script("gnuplot.pdf", "week.csv").c_str());
    fiveRuns({gnuplot, "-e", script((dir / "gnuplot.pdf").string(), week.string())});
    std::printf("The files: ht2207k-trend's %.0f kB, gnuplot's %.0f kB.\n\n",
                static_cast<double>(fs::file_size(dir / "out.pdf")) / 1e3,
                static_cast<double>(fs::file_size(dir / "gnuplot.pdf")) / 1e3);
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: ht2207k-trend-bench PATH/TO/ht2207k-trend [FOLLOW_SECONDS]\n");
        return 2;
    }
    const std::string trend = fs::absolute(argv[1]).string();
    // atoi turns text that is not a number into 0, and follow then appends no rows.
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 30;
    std::string pattern = (fs::temp_directory_path() / "ht2207k-trend-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place, so `pattern` holds the real directory name afterwards.
    if (!mkdtemp(pattern.data()))
        return 1;
    const fs::path dir = pattern;
    const fs::path week = dir / "week.csv";
    writeRows(week, kWeekRows);

    std::printf("## ht2207k-trend: a week at one row a second\n\n");
    std::printf("%d rows, one sensor, %.1f MB. Opened and drawn: `ht2207k-trend --export "
                "out.png week.csv` (1600x900, offscreen), start to exit, PNG written.\n\n",
                kWeekRows, static_cast<double>(fs::file_size(week)) / 1e6);
    std::printf("| run | wall time (s) | peak resident (MB) | exit |\n|---|---|---|---|\n");
    std::vector<Run> runs;
    for (int i = 0; i < 5; ++i) {
        runs.push_back(runToEnd({trend, "--export", (dir / "out.png").string(), week.string()}));
        std::printf("| %d | %.3f | %.1f | %d |\n", i + 1, runs.back().seconds, runs.back().maxRssMB,
                    runs.back().status);
    }
    std::sort(runs.begin(), runs.end(),
              [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
    std::printf("\nMedian %.3f s, worst %.3f s; goal at most 1.5 s and 150 MB.\n\n",
                runs[2].seconds, runs.back().seconds);
    // A single run, so this figure has no median behind it.
    const Run report = runToEnd({trend, "--report", "json", week.string()});
    std::printf("`--report json` of the same file: %.3f s, %.1f MB.\n\n", report.seconds,
                report.maxRssMB);

    pdfReport(trend, dir, week);

    std::printf("## ht2207k-trend following a file that gains 20 rows a second\n\n");
    std::printf("The window (offscreen) on the file, %d s of appending after it has settled.\n\n",
                seconds);
    std::printf("| rows at the start | rows added | CPU (%% of a core) | resident (MB) "
                "|\n|---|---|---|---|\n");
    const fs::path hour = dir / "hour.csv";
    // A short file beside the week's shows whether the cost of following depends on how much is
    // already there.
    writeRows(hour, 3600);
    // This section has to come last: follow appends to week.csv, and the runs above are all meant
    // to read the same 604800 rows.
    for (const auto& [path, rows] :
         {std::pair{hour, 3600L}, std::pair{week, static_cast<long>(kWeekRows)}}) {
        const Follow f = follow(trend, path, rows, seconds);
        std::printf("| %ld | %ld | %.2f | %.1f |\n", rows, f.rowsAdded, f.cpuPercent, f.rssMB);
        std::fflush(stdout);
    }
    std::printf("\nGoal: at most 2 %% of a core.\n");
    fs::remove_all(dir);
    return 0;
}
