// The benchmark with a workload of a few seconds (one cycle of two colour passes), built
// from the same sources for the end-to-end tests; nothing else differs.
#include "benchmark/run_sequence.h"

int main(int argc, char** argv) {
    // Lives until the process ends from the display-loop thread; never destroyed.
    auto* runtime = new tq::Runtime();
    runtime->start(argc, argv, [](tq::Runtime& rt) { tq::run_benchmark(rt, tq::SHORT_WORKLOAD); });
}
