#pragma once

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace lumbrisk {

// Prints the usual console report and keeps each benchmark's median real
// time, so a benchmark can print its ratio against a same-run baseline.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (!run.error_occurred && run.run_type == Run::RT_Aggregate &&
                run.aggregate_name == "median") {
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
    }
    // The median of the benchmark whose name starts with `prefix` (the last
    // such name when several do), or 0 when none ran.
    double medianOf(const std::string& prefix) const {
        double found = 0;
        for (const auto& [key, value] : medians) {
            if (key.rfind(prefix, 0) == 0) {
                found = value;
            }
        }
        return found;
    }

    std::map<std::string, double> medians;
};

// A figure read as the median of `repetitions` repetitions of `iterations`
// runs each, in milliseconds of real time; only the aggregates are reported.
inline void asMedian(benchmark::internal::Benchmark* bench, int iterations, int repetitions = 5) {
    bench->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(iterations)
        ->Repetitions(repetitions)
        ->ReportAggregatesOnly(true);
}

// ---- Figures measured in a fresh process (peak memory, a cold start). The
// child is this program started again with `args`; it prints one
// "name value" line per figure on standard output and exits with 0.

// The figures of one child; none when it failed.
inline std::map<std::string, double> childFigures(const char* self,
                                                  const std::vector<std::string>& args) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        std::vector<char*> argv{const_cast<char*>(self)};
        for (const auto& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        execv(self, argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    std::string out;
    char buffer[256];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        out.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeEnds[0]);
    int status = 0;
    if (pid > 0) {
        waitpid(pid, &status, 0);
    }
    std::map<std::string, double> figures;
    if (pid <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "child %s failed\n", args.empty() ? "" : args.front().c_str());
        return figures;
    }
    std::istringstream lines(out);
    std::string name;
    double value = 0;
    while (lines >> name >> value) {
        figures[name] = value;
    }
    return figures;
}

// The median of each figure over several children.
struct ChildFigureMedians {
    std::map<std::string, double> medians;
    std::size_t answered = 0;  // children that printed their figures

    // NaN when no child printed the figure.
    double figure(const std::string& name) const {
        const auto found = medians.find(name);
        return found == medians.end() ? std::numeric_limits<double>::quiet_NaN() : found->second;
    }
};

// `runs` children one after another (LUMBRISK_PEAK_RUNS=1 for a quick look
// on a busy machine).
inline ChildFigureMedians childFigureMedians(const char* self, const std::vector<std::string>& args,
                                             int runs) {
    if (const char* quick = std::getenv("LUMBRISK_PEAK_RUNS")) {
        runs = std::max(1, std::atoi(quick));
    }
    std::map<std::string, std::vector<double>> all;
    ChildFigureMedians result;
    for (int run = 0; run < runs; ++run) {
        const std::map<std::string, double> figures = childFigures(self, args);
        result.answered += figures.empty() ? 0 : 1;
        for (const auto& [name, value] : figures) {
            all[name].push_back(value);
        }
    }
    for (auto& [name, values] : all) {
        std::sort(values.begin(), values.end());
        result.medians[name] = values[values.size() / 2];
    }
    return result;
}

}  // namespace lumbrisk
