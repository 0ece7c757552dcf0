#!/usr/bin/env bash
# Installs what is missing, builds the fuzz preset (clang, libFuzzer, AddressSanitizer and
# UBSan) and runs runtime_ops_fuzzer on a copy of the seed corpus, so that the checked-in
# seeds stay as they are: for SECONDS (default 60), each run anew; or, with TQ_FUZZ_RUNS,
# that many inputs from TQ_FUZZ_SEED (default 1), the same inputs in the same order on every
# run of the same code whatever the machine's speed, with SECONDS only a bound on a fuzzer
# that never ends. A failing input is written to build/fuzz/ as crash-* (or leak-*,
# timeout-*); replay it with the fuzzer and the file as argument.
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
options=(-print_final_stats=1 -timeout=10 -artifact_prefix=./)
run=()
if [[ -n "${TQ_FUZZ_RUNS:-}" ]]; then
    # Which inputs come next follows from the coverage of those before, and from the values
    # the program compared. Neither may move with anything but the code: no reload of the
    # corpus folder at moments of the clock's choosing, and the program at the same addresses
    # every run (UBSan's cache of checked types, which the coverage sees, is keyed by them;
    # compared pointers go into the mutations), so at fixed addresses, with the same
    # environment and relative paths, whatever folder the clone is in.
    options+=(-seed="${TQ_FUZZ_SEED:-1}" -runs="$TQ_FUZZ_RUNS" -reload=0)
    if setarch -R true 2>/dev/null; then
        run=(setarch -R)
    else
        echo "=== no fixed addresses here (setarch -R fails): the inputs may differ between runs"
    fi
    run=(env -i PATH=/usr/bin:/bin timeout --kill-after=10 "$seconds" "${run[@]}")
else
    options+=(-seed="${TQ_FUZZ_SEED:-0}" -max_total_time="$seconds")
fi
status=0
"${run[@]}" tests/fuzz/runtime_ops_fuzzer "${options[@]}" corpus >fuzz.log 2>&1 || status=$?
# The coverage at start and end, the executions per second; the whole output is in fuzz.log.
grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|^stat::' fuzz.log || true
if [[ -n "${TQ_FUZZ_RUNS:-}" && ( $status -eq 124 || $status -eq 137 ) ]]; then
    echo "=== runtime_ops_fuzzer had not ended its $TQ_FUZZ_RUNS inputs after $seconds s" \
        "(its last report: input $(grep -oE '^#[0-9]+' fuzz.log | tail -n 1 | tr -d '#'))"
elif [[ $status -ne 0 ]]; then
    echo "=== runtime_ops_fuzzer failed (status $status); the end of build/fuzz/fuzz.log:"
    tail -n 40 fuzz.log
fi
exit "$status"
