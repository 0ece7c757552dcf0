#!/usr/bin/env bash
# Fails when a file includes a folder above its own: each folder may include only the
# folders listed for it here, which are the layers below it (runtime/README.md). Every file
# below these folders is checked, by the entry of its own folder or, without one, of the
# nearest folder above it that has one, whose files it may include too; a listed folder
# allows its subfolders, except a window backend's.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A allowed=(
    [runtime/glyphs]=""
    [runtime/platform]="runtime/glyphs"
    [runtime/core]="runtime/platform runtime/glyphs"
    [runtime/screen]="runtime/core runtime/platform runtime/glyphs"
    [runtime/devices]="runtime/core runtime/platform runtime/glyphs"
    [runtime/window_model]="runtime/screen runtime/core runtime/platform runtime/glyphs"
    [runtime/input]="runtime/window_model runtime/screen runtime/core runtime/platform runtime/glyphs"
    [runtime/display]="runtime/input runtime/window_model runtime/devices runtime/screen runtime/core runtime/platform runtime/glyphs"
    [runtime/window]="runtime/display runtime/input runtime/window_model runtime/devices runtime/screen runtime/core runtime/platform runtime/glyphs"
    [runtime/app]="runtime/window runtime/display runtime/input runtime/window_model runtime/devices runtime/screen runtime/core runtime/platform runtime/glyphs"
    [benchmark]="runtime/app runtime/window runtime/display runtime/input runtime/window_model runtime/devices runtime/screen runtime/core runtime/platform runtime/glyphs"
    [tests/support]="benchmark runtime"
    [tests/unit]="tests/support benchmark runtime"
    [tests/e2e]="tests/support benchmark runtime"
    [tests/e2e/rig]=""
    [tests/e2e/programs]="benchmark runtime"
    [perf]="tests/support benchmark runtime"
    [tests/fuzz]="tests/support runtime"
)

# A window backend (a subfolder of runtime/window, ruled by its entry) is its own: above it
# only runtime/window's interface is seen (the app makes the backend through
# make_window_backend), and only the tests look inside. One subfolder is no backend but what
# every X11 backend shares: the backends look inside it too.
backends=runtime/window
backend_readers="tests"
backends_share=runtime/window/x11

# Sets rule to the entry that rules a folder: its own, or the nearest above it. Builtins
# only, like the rest of the loop below: a process per file made this check take half a
# minute.
rule_for() {
    rule=$1
    while [[ -z ${allowed[$rule]+set} ]]; do
        [[ $rule == */* ]] || return 1
        rule=${rule%/*}
    done
}

within() { [[ "$1" == "$2" || "$1" == "$2"/* ]]; }

status=0
# Every quoted include of every file, as "FILE INCLUDED" lines.
while read -r file included; do
    folder=${file%/*}
    rule_for "$folder" || continue
    target=.
    [[ $included == */* ]] && target=${included%/*}
    [[ "$target" == "$folder" ]] && continue
    ok=false
    for below in ${allowed[$rule]}; do
        within "$target" "$below" && ok=true
    done
    # A subfolder without an entry of its own is part of the folder whose entry rules it.
    [[ "$target" == "$rule" ]] && ok=true
    if [[ "$target" == "$backends"/* ]]; then
        rest=${target#"$backends"/}
        backend=$backends/${rest%%/*}
        if [[ "$backend" == "$backends_share" && "$folder" == "$backends"/* ]]; then
            # What the backends share: each of them looks inside.
            ok=true
        elif ! within "$folder" "$backend"; then
            ok=false
            for reader in $backend_readers; do
                within "$folder" "$reader" && ok=true
            done
        fi
    fi
    # The end-to-end tests share their own rig.
    [[ "$folder" == tests/e2e* && "$target" == tests/e2e/rig ]] && ok=true
    if ! $ok; then
        echo "$file includes $included: $target is not below $folder" >&2
        status=1
    fi
done < <(find "${!allowed[@]}" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -zu |
    xargs -0 grep -H '^#include "' | sed -n 's/^\([^:]*\):#include "\([^"]*\)".*/\1 \2/p')
exit $status
