#!/usr/bin/env bash
# Runs the full program RUNS times for SECONDS each on a private Xvfb with openbox, beside a
# client that reads the whole screen back to back and a process that churns memory, and
# counts the runs whose picture stood still (the screen unchanged for STILL_SECONDS while the
# run went on). Each run presses a key at the title and ends with Alt+F4.
#   scripts/count-freezes.sh [RUNS=50] [SECONDS=60] [PROGRAM=build/release/tessaloquine]
# TQ_FREEZE_KEEP=FOLDER keeps a screenshot of each frozen run there (xwd).
# TQ_FREEZE_JOBS=N runs N of them side by side, each with its own server, grabber and churn
# (the machine only the busier for it). TQ_THROTTLE=1 (as root) also holds each program to
# 3 ms of processor time in 10 ms, so that its frames come late at random moments, as on a
# machine far busier than this one.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-50}"
seconds="${2:-60}"
program="${3:-build/release/tessaloquine}"
still_seconds="${STILL_SECONDS:-3}"
missing=()
for tool in Xvfb:xvfb openbox:openbox xwd:x11-apps xdpyinfo:x11-utils xdotool:xdotool; do
    command -v "${tool%%:*}" >/dev/null || missing+=("${tool##*:}")
done
if [[ ${#missing[@]} -gt 0 ]]; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
[[ -x "$program" ]] || { echo "no program at $program: build it first (scripts/run.sh builds it)" >&2; exit 2; }

jobs="${TQ_FREEZE_JOBS:-1}"
work="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

churn() {  # 8 MB blocks allocated and touched, 512 MB kept
    exec python3 -c '
import collections
kept = collections.deque()
while True:
    kept.append(bytearray(8 << 20))
    for i in range(0, 8 << 20, 4096): kept[-1][i] = 1
    if len(kept) > 64: kept.popleft()'
}

# One run on a display of its own; prints its verdict line.
one_run() {
    local run="$1" pids=() program_pid hash last_hash="" still_since now still_ms longest_ms=0 end
    local ready="$work/ready-$run"
    local group="/sys/fs/cgroup/cpu/tq-count-freezes-$$-$run"
    stop_run() {
        for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
        [[ -d "$group" ]] && rmdir "$group" 2>/dev/null || true
    }
    trap stop_run RETURN
    exec {ready_fd}>"$ready"
    Xvfb -displayfd "$ready_fd" -screen 0 1280x700x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
    exec {ready_fd}>&-
    for _ in $(seq 100); do [[ -s "$ready" ]] && break; sleep 0.1; done
    local display=":$(tr -d '\n' <"$ready")"
    DISPLAY="$display" openbox >/dev/null 2>&1 & pids+=($!)
    churn & pids+=($!)
    (while true; do DISPLAY="$display" xwd -root -silent >/dev/null 2>&1 || true; done) & pids+=($!)
    DISPLAY="$display" "$program" >"$work/out-$run" 2>&1 & program_pid=$!
    pids+=("$program_pid")
    if [[ "${TQ_THROTTLE:-0}" == 1 ]]; then
        mkdir -p "$group" && echo 10000 >"$group/cpu.cfs_period_us" && echo 3000 >"$group/cpu.cfs_quota_us"
        for task in /proc/"$program_pid"/task/*; do echo "${task##*/}" >"$group/tasks"; done
    fi
    # The key that starts the run, once the title is up; again until the screen leaves it (a
    # slow start-up may not have the window's focus yet). A run that never starts is said so,
    # not counted as frozen.
    local title="" started=0
    for _ in $(seq 60); do
        DISPLAY="$display" xdotool search --name Tessaloquine >/dev/null 2>&1 && break
        sleep 0.5
    done
    sleep 1
    title="$(DISPLAY="$display" xwd -root -silent | md5sum)"
    for _ in $(seq 20); do
        DISPLAY="$display" xdotool key space
        sleep 1
        [[ "$(DISPLAY="$display" xwd -root -silent | md5sum)" != "$title" ]] && { started=1; break; }
    done
    if ((started == 0)); then
        echo "run $run: the run never started: NOT STARTED"
        return
    fi
    still_since=$(date +%s%N)
    end=$(($(date +%s) + seconds))
    while [[ $(date +%s) -lt $end ]]; do
        hash="$(DISPLAY="$display" xwd -root -silent | md5sum)"
        now=$(date +%s%N)
        if [[ "$hash" != "$last_hash" ]]; then
            last_hash="$hash"
            still_since=$now
        fi
        still_ms=$(((now - still_since) / 1000000))
        ((still_ms > longest_ms)) && longest_ms=$still_ms
        sleep 0.1
    done
    local verdict="moved"
    if ((longest_ms >= still_seconds * 1000)); then
        verdict="FROZEN"
        [[ -n "${TQ_FREEZE_KEEP:-}" ]] && mkdir -p "$TQ_FREEZE_KEEP" &&
            DISPLAY="$display" xwd -root -silent >"$TQ_FREEZE_KEEP/frozen-$run.xwd"
    fi
    echo "run $run: longest still picture ${longest_ms} ms: $verdict"
    DISPLAY="$display" xdotool key alt+F4 || true
    sleep 1
}

for run in $(seq 1 "$runs"); do
    one_run "$run" | tee -a "$work/verdicts" &
    while [[ $(jobs -rp | wc -l) -ge $jobs ]]; do wait -n || true; done
done
wait
frozen_runs=$(grep -c FROZEN "$work/verdicts" || true)
not_started=$(grep -c "NOT STARTED" "$work/verdicts" || true)
echo "frozen runs: $frozen_runs of $((runs - not_started)) that started (a picture still for" \
    "${still_seconds} s or more in ${seconds} s); runs that never started: $not_started"
