#!/usr/bin/env bash
# Fails when a file includes a folder above its own: each folder may include only the
# folders listed for it here, which are the layers below it (runtime/README.md).
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A allowed=(
    [runtime/glyphs]=""
    [runtime/platform]="runtime/glyphs"
    [runtime/core]="runtime/platform runtime/glyphs"
    [runtime/screen]="runtime/core runtime/platform runtime/glyphs"
    [runtime/devices]="runtime/core runtime/platform runtime/glyphs"
    [runtime/input]="runtime/screen runtime/core runtime/platform runtime/glyphs"
    [runtime/display]="runtime/input runtime/devices runtime/screen runtime/core runtime/platform runtime/glyphs"
    [runtime/app]="runtime/display runtime/input runtime/devices runtime/screen runtime/core runtime/platform runtime/glyphs"
    [benchmark]="runtime/app runtime/display runtime/input runtime/devices runtime/screen runtime/core runtime/platform runtime/glyphs"
    [tests/support]="benchmark runtime"
    [tests/unit]="tests/support benchmark runtime"
    [tests/e2e]="tests/support benchmark runtime"
    [tests/e2e/rig]=""
    [tests/e2e/programs]="benchmark runtime"
    [perf]="tests/support benchmark runtime"
    [tests/fuzz]="tests/support runtime"
)

status=0
for folder in "${!allowed[@]}"; do
    for file in "$folder"/*.h "$folder"/*.cpp; do
        [[ -e "$file" ]] || continue
        while IFS= read -r included; do
            target=$(dirname "$included")
            [[ "$target" == "$folder" ]] && continue
            ok=false
            for below in ${allowed[$folder]}; do
                [[ "$target" == "$below" || "$target" == "$below"/* ]] && ok=true
            done
            # The end-to-end tests share their own rig.
            [[ "$folder" == tests/e2e* && "$target" == tests/e2e/rig ]] && ok=true
            if ! $ok; then
                echo "$file includes $included: $target is not below $folder" >&2
                status=1
            fi
        done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
    done
done
exit $status
