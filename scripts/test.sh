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
#
# The end-to-end tests mostly wait on the display's pace, leaving the processors idle: the
# later presets' builds, the code's form and the fuzzer's build run beside them, one after
# another at the lowest priority (SCHED_IDLE), which takes only the time the tests leave.
set -euo pipefail
cd "$(dirname "$0")/.."

stage_names=()
stage_seconds=()
stage_cpu_seconds=()
cpu_file=$(mktemp)
beside=$(mktemp -d)
beside_pid=
end_beside() {
    [[ -z "$beside_pid" ]] || kill -- "-$beside_pid" 2>/dev/null || true
    rm -rf "$cpu_file" "$beside"
}
trap end_beside EXIT
trap 'exit 1' INT TERM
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

# Starts the given stages ("name=command word...", one argument each; the command may be a
# function of this script) beside what follows, one after another at the lowest priority;
# each one's output goes to a file of its own, and its times and status to $beside/done.
# The first that fails ends them. Their shell stays until report() lets it go: its processor
# time would count in whichever stage it ended beside.
run_beside() {
    set -m
    (
        chrt --idle -p 0 "$BASHPID" >/dev/null 2>&1 || renice -n 19 -p "$BASHPID" >/dev/null
        cpu_file="$beside/cpu"
        for item in "$@"; do
            name="${item%%=*}"
            read -ra command <<<"${item#*=}"
            status=0
            stage "$name" "${command[@]}" >"$beside/$name.log" 2>&1 || status=$?
            printf '%s\t%s\t%s\t%s\n' "$name" "${stage_seconds[-1]}" "${stage_cpu_seconds[-1]}" \
                "$status" >>"$beside/done"
            [[ $status -eq 0 ]] || break
        done
        : >"$beside/over"
        until [[ -e "$beside/release" ]]; do sleep 1; done
    ) &
    beside_pid=$!
    set +m
}
# Sets the scheduling policy of every process beside the tests: idle while the tests run,
# other (the usual) while the tests wait for them, which busy processes beside the run would
# otherwise starve.
beside_policy() {
    local pid
    for pid in $(pgrep -g "$beside_pid"); do chrt "--$1" -p 0 "$pid" >/dev/null 2>&1 || true; done
}
# Waits for a stage started beside the tests, prints its output and keeps its times; its
# status is the stage's.
collect() {
    local name="$1" line=""
    beside_policy other
    until line=$(awk -F '\t' -v name="$name" '$1 == name' "$beside/done" 2>/dev/null) &&
        [[ -n "$line" ]]; do
        if [[ -e "$beside/over" ]] &&
            [[ -z $(awk -F '\t' -v name="$name" '$1 == name' "$beside/done" 2>/dev/null) ]]; then
            echo "=== $name did not run: a stage before it beside the tests failed"
            return 1
        fi
        sleep 1
    done
    beside_policy idle
    echo "=== $name, beside the tests:"
    cat "$beside/$name.log"
    IFS=$'\t' read -r _ seconds cpu status <<<"$line"
    stage_names+=("$name (beside)")
    stage_seconds+=("$seconds")
    stage_cpu_seconds+=("$cpu")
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
    # The stages beside end here: let go once over, stopped where a failure ends the run.
    if [[ -n "$beside_pid" ]]; then
        [[ -e "$beside/over" ]] || kill -- "-$beside_pid" 2>/dev/null || true
        : >"$beside/release"
        wait "$beside_pid" || true
        beside_pid=
    fi
    echo "=== stage times (s), on the clock and of the processors (beside: run during the tests"
    echo "    before it, at the lowest priority):"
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

# The fuzzer runs when every preset ran.
fuzzing=$([[ $# -eq 0 ]] && echo 1 || echo 0)
form=("format=scripts/check-format.sh" "clang-tidy=scripts/check-tidy.sh build/test")
for index in "${!presets[@]}"; do
    preset="${presets[$index]}"
    echo "=== $preset"
    failed=0
    if [[ $index -eq 0 ]]; then
        stage "$preset: build" build "$preset" || { report; exit 1; }
        # Beside the first preset's tests: every later build, and the code's form, checked
        # once on the normal build.
        later=()
        [[ "$preset" != test ]] || later+=("${form[@]}")
        for next in "${presets[@]:1}"; do
            later+=("$next: build=build $next")
            [[ "$next" != test ]] || later+=("${form[@]}")
        done
        [[ $fuzzing -eq 0 ]] || later+=("fuzz: build=build fuzz")
        [[ ${#later[@]} -eq 0 ]] || run_beside "${later[@]}"
    else
        collect "$preset: build" || { report; exit 1; }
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
    if [[ "$preset" == test ]]; then
        collect "format" && collect "clang-tidy" || failed=1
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
if [[ $fuzzing -eq 1 ]]; then
    echo "=== fuzz"
    collect "fuzz: build" || { report; exit 1; }
    if ! stage "fuzz" env TQ_FUZZ_SEED=1 TQ_FUZZ_RUNS=40000 scripts/fuzz.sh "${TQ_FUZZ_BOUND:-600}"; then
        report
        exit 1
    fi
fi
report
