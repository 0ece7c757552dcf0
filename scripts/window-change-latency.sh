#!/usr/bin/env bash
# Repeats the end-to-end tests that time a window change, and prints the median and worst of
# all the times they measured: from the server's answer to a change of the screen's size with
# no window manager to the whole page placed right (Xorg's dummy driver, up to 3840x2160), and
# from Alt+Enter under xfwm4 on two monitors to the page filling the monitor, and from
# xfwm4's answer (the window at the monitor's size) to the same.
#
# Usage: scripts/window-change-latency.sh [RUNS] [BUILD_FOLDER]   (5 and build/test unless given)
set -euo pipefail

runs=${1:-5}
build=${2:-build/test}
tests="$build/tests/e2e_tests"
[[ -x "$tests" ]] || { echo "no $tests: build the test preset first" >&2; exit 1; }

summary() {
    sort -n | awk -v what="$1" '{ t[NR] = $1 } END {
        if (NR == 0) { print what ": nothing measured"; exit 1 }
        printf "%s: %d times, median %d ms, worst %d ms\n", what, NR, t[int((NR + 1) / 2)], t[NR] }'
}

screen=$(mktemp) monitor=$(mktemp) answer=$(mktemp) out=$(mktemp)
trap 'rm -f "$screen" "$monitor" "$answer" "$out"' EXIT
for ((i = 1; i <= runs; ++i)); do
    "$tests" --gtest_filter='LargeScreenSizeTest.*' |
        sed -n 's/.*the page placed right \([0-9]*\) ms after the server.*/\1/p' >>"$screen"
    "$tests" --gtest_filter='TwoMonitorsTest.*' >"$out"
    sed -n 's/.*the page filled the monitor \([0-9]*\) ms after Alt+Enter.*/\1/p' "$out" >>"$monitor"
    sed -n "s/.*, \([0-9]*\) ms after the manager's answer.*/\1/p" "$out" >>"$answer"
done
summary "screen size changed, no window manager" <"$screen"
summary "Alt+Enter to full screen, xfwm4 on two monitors" <"$monitor"
summary "the same from xfwm4's answer" <"$answer"
