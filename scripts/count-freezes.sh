#!/usr/bin/env bash
# Runs the full program RUNS times for SECONDS each on a private Xvfb with openbox, beside a
# client that reads the whole screen back to back and a process that churns memory, and
# counts the runs whose picture stood still (the screen unchanged for STILL_SECONDS while the
# run went on). Each run presses a key at the title and ends with Alt+F4.
#   scripts/count-freezes.sh [RUNS=50] [SECONDS=60] [PROGRAM=build/release/tessaloquine]
# TQ_THROTTLE=1 (as root) also holds the program to 3 ms of processor time in 10 ms, so that
# its frames come late at random moments, as on a machine far busier than this one.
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

display=":$((90 + RANDOM % 400))"
work="$(mktemp -d)"
pids=()
stop_all() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; pids=(); }
trap 'stop_all; rm -rf "$work"' EXIT

churn() {  # 8 MB blocks allocated and touched, 512 MB kept
    exec python3 -c '
import collections
kept = collections.deque()
while True:
    kept.append(bytearray(8 << 20))
    for i in range(0, 8 << 20, 4096): kept[-1][i] = 1
    if len(kept) > 64: kept.popleft()'
}

frozen_runs=0
for run in $(seq 1 "$runs"); do
    Xvfb "$display" -screen 0 1280x700x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
    for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
    DISPLAY="$display" openbox >/dev/null 2>&1 & pids+=($!)
    churn & pids+=($!)
    (while true; do DISPLAY="$display" xwd -root -silent >/dev/null 2>&1 || true; done) & pids+=($!)
    DISPLAY="$display" "$program" >"$work/out" 2>&1 & program_pid=$!
    pids+=("$program_pid")
    if [[ "${TQ_THROTTLE:-0}" == 1 ]]; then
        group=/sys/fs/cgroup/cpu/tq-count-freezes
        mkdir -p "$group" && echo 10000 >"$group/cpu.cfs_period_us" && echo 3000 >"$group/cpu.cfs_quota_us"
        for task in /proc/"$program_pid"/task/*; do echo "${task##*/}" >"$group/tasks"; done
    fi
    sleep 3
    DISPLAY="$display" xdotool key space
    sleep 2
    last_hash=""
    still_since=$(date +%s%N)
    longest_ms=0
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
    verdict="moved"
    if ((longest_ms >= still_seconds * 1000)); then
        verdict="FROZEN"
        frozen_runs=$((frozen_runs + 1))
    fi
    echo "run $run: longest still picture ${longest_ms} ms: $verdict"
    DISPLAY="$display" xdotool key alt+F4 || true
    sleep 1
    stop_all
    wait 2>/dev/null || true
done
echo "frozen runs: $frozen_runs of $runs (a picture still for ${still_seconds} s or more in ${seconds} s)"
