// The programs' entry: the command line, then the runtime running the benchmark.
//
// THREADING: main thread; start-up then runs the benchmark on the program thread.
#pragma once

#include "benchmark/run_options.h"

namespace tq {

// Answers --help and --version (status 0), refuses a bad option (status 2), or runs the
// benchmark, whose process ends from the runtime. Never returns.
[[noreturn]] void benchmark_main(int argc, char** argv, const Workload& default_workload);

}  // namespace tq
