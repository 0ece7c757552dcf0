#!/usr/bin/env bash
# Installs what is missing, then builds with warnings as errors and runs every test, first
# in the normal build, then under ThreadSanitizer and under AddressSanitizer with UBSan;
# then runs the fuzzer of the runtime's operations on a fixed count of inputs.
# Give presets to run only those: scripts/test.sh test
#
# The randomised tests draw from one seed per run, TQ_TEST_SEED, printed here (set it to
# replay a run). Only the tests labelled screen get a second try, with the same seed, and
# never one that saw a frozen picture; the tests that needed one are listed at the end, and
# so is each stage's time. A preset with a failure ends the run.
set -euo pipefail
cd "$(dirname "$0")/.."

stage_names=()
stage_seconds=()
stage_cpu_seconds=()
cpu_file=$(mktemp)
trap 'rm -f "$cpu_file"' EXIT
# The processor time of every command this script has waited for, in whole seconds. On a
# machine shared with others a stage's processor time says more than its time on the clock.
cpu_seconds() {
    awk 'NR == 2 { split($1, u, /[ms]/); split($2, s, /[ms]/); printf "%d\n", u[1] * 60 + u[2] + s[1] * 60 + s[2] }' "$cpu_file"
}
# Runs a stage's command and keeps its times for the summary; its status is the command's.
stage() {
    local name="$1" started=$SECONDS cpu_before status=0
    shift
    times >"$cpu_file"
    cpu_before=$(cpu_seconds)
    "$@" || status=$?
    times >"$cpu_file"
    stage_names+=("$name")
    stage_seconds+=($((SECONDS - started)))
    stage_cpu_seconds+=($(($(cpu_seconds) - cpu_before)))
    return "$status"
}

stage "install" scripts/install-deps.sh test
stage "layers" scripts/check-layers.sh

presets=("$@")
[[ ${#presets[@]} -eq 0 ]] && presets=(test tsan asan)
export TQ_TEST_SEED="${TQ_TEST_SEED:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}"
echo "=== random seed of this run: TQ_TEST_SEED=$TQ_TEST_SEED"

MOST_SECOND_TRIES=3
second_tries=()
frozen=()
report() {
    echo "=== stage times (s), on the clock and of the processors:"
    for i in "${!stage_names[@]}"; do
        printf '    %-22s %5d %6d\n' "${stage_names[$i]}" "${stage_seconds[$i]}" "${stage_cpu_seconds[$i]}"
    done
    times >"$cpu_file"
    printf '    %-22s %5d %6d\n' "whole run" "$SECONDS" "$(cpu_seconds)"
    echo "=== tests that needed a second try: ${#second_tries[@]}"
    for test in "${second_tries[@]}"; do echo "    $test"; done
    if [[ ${#frozen[@]} -gt 0 ]]; then
        echo "=== tests that saw a frozen picture, given no second try: ${#frozen[@]}"
        for test in "${frozen[@]}"; do echo "    $test"; done
    fi
    echo "=== random seed of this run: TQ_TEST_SEED=$TQ_TEST_SEED"
}

# The tests in a JUnit file from ctest whose output has a line starting "FROZEN PICTURE:"
# (tests/e2e/rig/frozen_picture.h), one name a line.
frozen_picture_tests() {
    awk '/<testcase / { match($0, /name="[^"]*"/); name = substr($0, RSTART + 6, RLENGTH - 7) }
         /(^|<system-out>)FROZEN PICTURE:/ { print name }' "$1" | sort -u
}

# A ctest -R expression that matches exactly the given test names.
exactly() {
    local names
    names=$(printf '%s\n' "$@" | sed 's/[][\.*^$+?(){}|]/\\&/g' | paste -sd '|')
    echo "^($names)\$"
}

build() {
    cmake --preset "$1" >/dev/null
    cmake --build --preset "$1" -j "$(nproc)"
}

for preset in "${presets[@]}"; do
    echo "=== $preset"
    failed=0
    stage "$preset: build" build "$preset" || { report; exit 1; }
    # The code's form is checked once, on the normal build.
    if [[ "$preset" == test ]]; then
        stage "format" scripts/check-format.sh || { report; exit 1; }
        stage "clang-tidy" scripts/check-tidy.sh "build/$preset" || { report; exit 1; }
    fi
    # The unit tests side by side, and two end-to-end tests at a time beside them
    # (tests/CMakeLists.txt says which run alone).
    stage "$preset: tests" ctest --preset "$preset" -LE screen -j "$(nproc)" || failed=1
    # A second try absorbs a screenshot that a loaded machine took at an unlucky moment;
    # a real fault fails both. Many failures at once are a real fault: no second tries then.
    # Nor for a test that saw the picture frozen or black for a whole stretch: no unlucky
    # moment lasts that long.
    junit="$PWD/build/$preset/screen-tests.xml"
    if ! stage "$preset: screen tests" ctest --preset "$preset" -L screen -j "$(nproc)" \
        --output-junit "$junit"; then
        mapfile -t failures < <(cut -d: -f2- "build/$preset/Testing/Temporary/LastTestsFailed.log")
        mapfile -t frozen_now < <(frozen_picture_tests "$junit")
        retried=()
        for test in "${failures[@]}"; do
            if printf '%s\n' "${frozen_now[@]}" | grep -qxF -- "$test"; then
                frozen+=("$preset: $test")
                echo "=== $preset: no second try of $test: it saw a frozen picture"
                failed=1
            else
                retried+=("$test")
            fi
        done
        if [[ ${#failures[@]} -eq 0 ]]; then
            echo "=== $preset: the screen tests failed without naming a test"
            failed=1
        elif [[ ${#failures[@]} -gt $MOST_SECOND_TRIES ]]; then
            echo "=== $preset: ${#failures[@]} screen tests failed, too many for second tries"
            failed=1
        elif [[ ${#retried[@]} -gt 0 ]]; then
            for test in "${retried[@]}"; do
                second_tries+=("$preset: $test")
                echo "=== $preset: second try of $test"
            done
            stage "$preset: second tries" ctest --preset "$preset" -R "$(exactly "${retried[@]}")" ||
                failed=1
        fi
    fi
    if [[ $failed -ne 0 ]]; then
        report
        exit 1
    fi
done
# The fuzzer of the runtime's operations, when every preset ran: a fixed count of inputs from
# a fixed seed, the same inputs in the same order on every run of this code however fast the
# machine, so that a run fails only where every run of it would. TQ_FUZZ_BOUND only catches
# a fuzzer that never ends: ten times what an idle machine needs. scripts/fuzz.sh without a
# count explores.
if [[ $# -eq 0 ]]; then
    echo "=== fuzz"
    if ! stage "fuzz" env TQ_FUZZ_SEED=1 TQ_FUZZ_RUNS=20000 scripts/fuzz.sh "${TQ_FUZZ_BOUND:-600}"; then
        report
        exit 1
    fi
fi
report
