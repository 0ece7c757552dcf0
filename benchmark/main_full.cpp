/*
 * Starts the benchmark with the full workload as its default.
 */
#include "benchmark/benchmark_main.h"

int main(int argc, char** argv) { tq::benchmark_main(argc, argv, tq::FULL_WORKLOAD); }
