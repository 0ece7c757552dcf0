#!/usr/bin/env bash
# Installs what is missing, builds the fuzz preset (clang, libFuzzer, AddressSanitizer and
# UBSan) and runs runtime_ops_fuzzer for SECONDS (default 60) on a copy of the seed corpus,
# so that the checked-in seeds stay as they are. A failing input is written to build/fuzz/
# as crash-* (or leak-*, timeout-*); replay it with the fuzzer and the file as argument.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
scripts/install-deps.sh test

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j 2

corpus=build/fuzz/corpus
rm -rf "$corpus"
cp -r tests/fuzz/corpus "$corpus"
cd build/fuzz
# -timeout: every wait of the target is bounded, so a slow input is a finding.
status=0
# TQ_FUZZ_SEED and TQ_FUZZ_RUNS make a run repeatable: the same inputs in the same order.
tests/fuzz/runtime_ops_fuzzer -max_total_time="$seconds" -print_final_stats=1 -timeout=10 \
    -seed="${TQ_FUZZ_SEED:-0}" -runs="${TQ_FUZZ_RUNS:--1}" -artifact_prefix=./ corpus \
    >fuzz.log 2>&1 || status=$?
# The coverage at start and end, the executions per second; the whole output is in fuzz.log.
grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|^stat::' fuzz.log || true
if [[ $status -ne 0 ]]; then
    echo "=== runtime_ops_fuzzer failed (status $status); the end of build/fuzz/fuzz.log:"
    tail -n 40 fuzz.log
fi
exit "$status"
