#!/usr/bin/env bash
# Runs clang-tidy with .clang-tidy's checks over every source the given build compiles
# (default build/test, which must have been configured: it writes compile_commands.json).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${1:-build/test}"
# Each source once: a file that several targets compile (the benchmarks' allocation counter,
# the test programs' page dump) gets the same checks from each of its commands.
database=$(mktemp -d)
trap 'rm -rf "$database"' EXIT
python3 - "$build_dir/compile_commands.json" "$database/compile_commands.json" <<'PY'
import json, sys
seen, entries = set(), []
for entry in json.load(open(sys.argv[1])):
    if entry["file"] not in seen:
        seen.add(entry["file"])
        entries.append(entry)
json.dump(entries, open(sys.argv[2], "w"), indent=1)
PY
# The GCC spelling of the death test's no_sanitize attribute is unknown to clang.
run-clang-tidy -p "$database" -j "$(nproc)" -quiet -extra-arg=-Wno-unknown-attributes \
    "$PWD/(runtime|benchmark|tests|perf)/" 2>&1 | sed 's/\x1b\[[0-9;]*m//g' > "$build_dir/clang-tidy.log" || true
if grep -E '(warning|error): ' "$build_dir/clang-tidy.log" | grep -v '^Error while processing' | sort -u | grep .; then
    echo "clang-tidy found the above (full output in $build_dir/clang-tidy.log)" >&2
    exit 1
fi
echo "clang-tidy: clean"
