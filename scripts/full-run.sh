#!/usr/bin/env bash
# Runs the whole benchmark (about half an hour) full screen on its own Xvfb and prints its
# report: the figures the README gives for a full run; with PLOT, its picture too.
#
#   scripts/full-run.sh [WIDTHxHEIGHT [PLOT.svg]]    (default 1920x1080; the build is build/test)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
[[ -f build/test/CMakeCache.txt ]] || cmake --preset test >/dev/null
cmake --build --preset test --target e2e_tests -j "$(nproc)"
[[ -n "${2:-}" ]] && export TQ_FULL_RUN_PLOT="$(realpath -m "$2")"
TQ_FULL_RUN_SCREEN="${1:-1920x1080}" build/test/tests/e2e_tests --gtest_also_run_disabled_tests \
    --gtest_filter=CommandLineTest.DISABLED_FullRunReport
