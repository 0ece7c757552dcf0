#!/usr/bin/env bash
# Makes the README's pictures, docs/title-screen.png and docs/animation.png, from the short
# program running under its own Xvfb. The end-to-end rig saves the page as PPMs (a disabled
# test that only this script runs); ImageMagick turns them into small PNGs.
#
#   scripts/make-readme-pictures.sh [build-dir]    (default build/test, made if missing)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
build_dir=$(realpath -m "${1:-build/test}")

scripts/install-deps.sh test
if ! command -v convert >/dev/null; then
    # A tool for developers only: the program and the tests do without it.
    as_root=()
    [[ $(id -u) -ne 0 ]] && as_root=(sudo)
    "${as_root[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends imagemagick
fi

[[ -f "$build_dir/CMakeCache.txt" ]] || cmake --preset test -B "$build_dir" >/dev/null
cmake --build "$build_dir" --target e2e_tests -j "$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && "$build_dir/tests/e2e_tests" --gtest_also_run_disabled_tests \
    --gtest_filter=BenchmarkTest.DISABLED_SaveReadmePictures)

mkdir -p "$repo/docs"
# No time stamps in the files, so that an unchanged picture stays byte for byte the same.
png_options=(-strip -define png:exclude-chunks=date,time)
convert "$work/title-screen.ppm" "${png_options[@]}" "$repo/docs/title-screen.png"
# The cube far away, half-way and near, cut to the part of the page it flies through.
convert "$work"/animation-{1,2,3}.ppm -crop 220x220+200+40 +repage \
    -bordercolor '#404040' -border 1 +append "${png_options[@]}" "$repo/docs/animation.png"
ls -l "$repo/docs/title-screen.png" "$repo/docs/animation.png"
