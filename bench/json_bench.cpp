// Parsing one JSON object of 160k short keys through the program's reader
// (ordered objects with a key index), beside nlohmann's plain json (std::map
// objects) parsing the same text as the baseline. Both run five times,
// interleaved; the ratio of the medians is printed at the end.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_support.h"
#include "core/json.h"

namespace {

constexpr int kKeys = 160000;

// Gives {"k0":0,"k1":1 and so on, the values starting again at 0 from k97. The keys are all
// different, so a right parse holds exactly kKeys members, which is what both benchmarks test.
const std::string& objectText() {
    static const std::string text = [] {
        std::string out = "{";
        for (int i = 0; i < kKeys; ++i) {
            out += (i == 0 ? "\"k" : ",\"k") + std::to_string(i) + "\":" + std::to_string(i % 97);
        }
        out += "}";
        return out;
    }();
    return text;
}

void BM_ParseObject_Program(benchmark::State& state) {
    const std::string& text = objectText();
    for (auto _ : state) {
        auto parsed = lumbrisk::parseJson(text);
        if (!parsed || parsed->size() != static_cast<std::size_t>(kKeys)) {
            state.SkipWithError("parse failed");
        }
        benchmark::DoNotOptimize(parsed);
    }
}

void BM_ParseObject_PlainJson(benchmark::State& state) {
    const std::string& text = objectText();
    for (auto _ : state) {
        // No callback and no exceptions: a failed parse comes back as a discarded value, which the
        // test below looks for.
        auto parsed = nlohmann::json::parse(text, nullptr, false);
        if (parsed.is_discarded() || parsed.size() != static_cast<std::size_t>(kKeys)) {
            state.SkipWithError("parse failed");
        }
        benchmark::DoNotOptimize(parsed);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    // The flag goes straight after the program's name, ahead of the caller's own arguments, so
    // that the same flag given by the caller is read later and wins. args holds a pointer into
    // interleave, which must stay alive and unchanged while the arguments are read.
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    // Builds the text now, outside the timed runs.
    objectText();
    using Bench = void (*)(benchmark::State&);
    const std::vector<std::pair<const char*, Bench>> benches{
        {"ParseObject160kKeys/program", BM_ParseObject_Program},
        {"ParseObject160kKeys/plain", BM_ParseObject_PlainJson}};
    for (const auto& [name, fn] : benches) {
        lumbrisk::asMedian(benchmark::RegisterBenchmark(name, fn), 3);
    }
    lumbrisk::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double program = 0;
    double plain = 0;
    for (const auto& [key, value] : reporter.medians) {
        // rfind from position 0 matches only at the start of the key, so a suffix added to the
        // registered name does no harm.
        if (key.rfind("ParseObject160kKeys/program", 0) == 0) {
            program = value;
        } else if (key.rfind("ParseObject160kKeys/plain", 0) == 0) {
            plain = value;
        }
    }
    // With only one of the two run, as under a filter, there is no ratio and nothing is printed.
    if (program > 0 && plain > 0) {
        std::printf(
            "\nMedians of 5 runs:\nParseObject160kKeys  program %8.2f ms  plain json %8.2f ms  "
            "ratio %.2fx (budget 3x)\n",
            program, plain, program / plain);
    }
    benchmark::Shutdown();
    return 0;
}
