#!/usr/bin/env bash
# Runs clang-tidy with .clang-tidy's checks over every source the given build compiles
# (default build/test, which must have been built: it writes compile_commands.json, and each
# object's list of the headers it read).
#
# A source found clean is not checked again while nothing it reads has changed: its
# command, its text and every header's, .clang-tidy and clang-tidy's version, as a key in
# TQ_TIDY_CACHE (~/.cache/tessaloquine-tidy), so that a fresh clone on a machine that
# checked the same code before checks only what differs.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${1:-build/test}"
cache="${TQ_TIDY_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tessaloquine-tidy}"
mkdir -p "$cache"
database=$(mktemp -d)
trap 'rm -rf "$database"' EXIT
# Each source once: a file that several targets compile (the benchmarks' allocation counter,
# the test programs' page dump) gets the same checks from each of its commands. Writes the
# sources still to check, and their keys, to the new database's folder.
python3 - "$build_dir/compile_commands.json" "$database" "$cache" \
    "$(clang-tidy --version)" <<'PY'
import hashlib, json, os, re, shlex, sys
commands, database, cache, version = sys.argv[1:]
root = os.getcwd()
build = os.path.dirname(os.path.abspath(commands))
checked = re.compile(re.escape(root) + "/(runtime|benchmark|tests|perf)/")
contents = {}

def content(path):
    if path not in contents:
        with open(path, "rb") as f:
            contents[path] = hashlib.sha256(f.read()).hexdigest()
    return contents[path]

def placed(path):
    # Paths inside the clone or its build are named from them, so that clones share keys.
    for top, name in ((build, "<build>"), (root, "<source>")):
        if path == top or path.startswith(top + "/"):
            return name + path[len(top):]
    return path

def key(entry):
    words = shlex.split(entry["command"])
    if "-o" not in words:
        return None
    depfile = os.path.join(entry["directory"], words[words.index("-o") + 1] + ".d")
    try:
        with open(depfile) as f:
            text = f.read().replace("\\\n", " ")
        read = [os.path.normpath(os.path.join(entry["directory"], p))
                for p in text.split(":", 1)[1].split()]
        digest = hashlib.sha256()
        for part in (version, content(".clang-tidy"), placed(entry["directory"]),
                     " ".join(placed(w) for w in words), placed(entry["file"])):
            digest.update(part.encode() + b"\0")
        for path in sorted(set(read)):
            digest.update((placed(path) + "\0" + content(path) + "\0").encode())
        return digest.hexdigest()
    except (OSError, IndexError):
        return None

seen, entries, keys, skipped = set(), [], [], 0
for entry in json.load(open(commands)):
    if entry["file"] in seen or not checked.match(entry["file"]):
        continue
    seen.add(entry["file"])
    k = key(entry)
    if k is not None and os.path.exists(os.path.join(cache, k)):
        os.utime(os.path.join(cache, k))
        skipped += 1
        continue
    entries.append(entry)
    if k is not None:
        keys.append(k)
json.dump(entries, open(os.path.join(database, "compile_commands.json"), "w"), indent=1)
open(os.path.join(database, "keys"), "w").write("".join(k + "\n" for k in keys))
print(f"clang-tidy: {len(entries)} sources to check, {skipped} unchanged since found clean")
PY
log="$build_dir/clang-tidy.log"
: >"$log"
if grep -q '"file"' "$database/compile_commands.json"; then
    # The GCC spelling of the death test's no_sanitize attribute is unknown to clang.
    run-clang-tidy -p "$database" -j "$(nproc)" -quiet -extra-arg=-Wno-unknown-attributes \
        "$PWD/(runtime|benchmark|tests|perf)/" 2>&1 | sed 's/\x1b\[[0-9;]*m//g' >"$log" || true
fi
if grep -E '(warning|error): ' "$log" | grep -v '^Error while processing' | sort -u | grep .; then
    echo "clang-tidy found the above (full output in $log)" >&2
    exit 1
fi
# Only a clean run's sources are kept as clean; keys not used for a month go.
while read -r k; do : >"$cache/$k"; done <"$database/keys"
find "$cache" -type f -mtime +30 -delete
echo "clang-tidy: clean"
