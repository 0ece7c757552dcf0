#!/usr/bin/env bash
# Fails when a C++ file's layout differs from .clang-format's.
set -euo pipefail
cd "$(dirname "$0")/.."
find runtime benchmark tests perf \( -name '*.h' -o -name '*.cpp' \) -print0 |
    xargs -0 clang-format --dry-run --Werror
