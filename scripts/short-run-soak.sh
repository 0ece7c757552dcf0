#!/usr/bin/env bash
# Runs the short program many times as a user would (a key at the title, the result, two
# keys), each on its own Xvfb, and prints how many ended with their result and status 0.
#
#   scripts/short-run-soak.sh [RUNS]    (default 500, about an hour; the build is build/test)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
[[ -f build/test/CMakeCache.txt ]] || cmake --preset test >/dev/null
cmake --build --preset test --target e2e_tests -j "$(nproc)"
TQ_SHORT_RUNS="${1:-500}" build/test/tests/e2e_tests --gtest_also_run_disabled_tests \
    --gtest_filter=ShortRunsTest.DISABLED_ManyOrdinaryRunsEndWithStatusZero
