// Runs the registered benchmarks and prints each measured case as a ratio to its baseline.
// Usage: TQ_BENCHMARK_MAIN_WITH_RATIOS({{"measured name", "baseline name"}, ...})
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tq::bench {

// Passes each batch of runs to the console output and also keeps processor times by benchmark
// name. Once the benchmarks have finished, print_ratios looks up both names of a pair and divides;
// run_with_ratios keeps that order, since the map is empty before the run.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                cpu_ns_[run.benchmark_name()] = run.GetAdjustedCPUTime();
        }
    }

    // A pair is left out without a message if either name has no stored time or the baseline's is
    // not positive, which would spoil the division. Times 3.0 and 2.0 print 1.50x.
    void print_ratios(const std::vector<std::pair<std::string, std::string>>& pairs) const {
        std::printf("\nRatios (processor time, measured / baseline):\n");
        for (const auto& [measured, baseline] : pairs) {
            const auto m = cpu_ns_.find(measured);
            const auto b = cpu_ns_.find(baseline);
            if (m == cpu_ns_.end() || b == cpu_ns_.end() || b->second <= 0) continue;
            std::printf("  %-40s / %-32s = %.2fx\n", measured.c_str(), baseline.c_str(),
                        m->second / b->second);
        }
    }

  private:
    // Aggregates and failed runs never enter; a repeated name keeps its last time.
    std::map<std::string, double> cpu_ns_;
};

inline int run_with_ratios(int argc, char** argv,
                           const std::vector<std::pair<std::string, std::string>>& pairs) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios(pairs);
    benchmark::Shutdown();
    return 0;
}

}  // namespace tq::bench
