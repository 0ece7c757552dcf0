// The benchmark with a workload of a few seconds (one cycle of two colour passes), built
// from the same sources for the end-to-end tests and a quick look; nothing else differs.
#include "benchmark/benchmark_main.h"

int main(int argc, char** argv) { tq::benchmark_main(argc, argv, tq::SHORT_WORKLOAD); }
