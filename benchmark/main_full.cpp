#include "benchmark/run_sequence.h"

int main(int argc, char** argv) {
    // Lives until the process ends from the display-loop thread; never destroyed.
    auto* runtime = new tq::Runtime();
    runtime->start(argc, argv, [](tq::Runtime& rt) { tq::run_benchmark(rt, tq::FULL_WORKLOAD); });
}
