#!/usr/bin/env bash
# Installs what is missing, builds the release program and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
cmake --preset release -DTQ_BUILD_TESTS=OFF -DTQ_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build --preset release --target tessaloquine -j "$(nproc)"
exec build/release/tessaloquine "$@"
