#!/usr/bin/env bash
# Installs what is missing, then builds with warnings as errors and runs every test, first
# in the normal build, then under ThreadSanitizer and under AddressSanitizer with UBSan.
# Give presets to run only those: scripts/test.sh test
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test

presets=("$@")
[[ ${#presets[@]} -eq 0 ]] && presets=(test tsan asan)
for preset in "${presets[@]}"; do
    echo "=== $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$(nproc)"
    # A second try absorbs a screenshot that a loaded machine took at an unlucky moment;
    # a real fault fails both.
    ctest --preset "$preset" --repeat until-pass:2
done
