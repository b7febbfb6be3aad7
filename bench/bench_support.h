#pragma once

#include <benchmark/benchmark.h>

#include <map>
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

}  // namespace lumbrisk
