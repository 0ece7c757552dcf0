#!/usr/bin/env bash
# Installs the Debian packages that are missing. "build" is what the program needs,
# "test" adds what the tests and benchmarks need.
set -euo pipefail

packages=(build-essential cmake ccache freeglut3-dev libglew-dev libglu1-mesa-dev libgl-dev libx11-dev
    libxfixes-dev)
if [[ "${1:-build}" == test ]]; then
    packages+=(xvfb xauth openbox i3-wm libxtst-dev libxrandr-dev libxdamage-dev libgtest-dev libgmock-dev
        libbenchmark-dev libsdl2-dev nlohmann-json3-dev)
    # Compositing managers, for the drawing tests under compositing: GNOME's manager, and
    # Weston with Xwayland, whose x11 backend runs in a test's X server.
    packages+=(xcompmgr picom mutter weston xwayland)
    # Xorg with the dummy driver: screens that grow beyond their first size, two monitors;
    # xfwm4 (a compositing manager) with the session bus it needs.
    packages+=(xserver-xorg-core xserver-xorg-video-dummy xfwm4 dbus-daemon)
    # The code's form: layout and clang-tidy's checks.
    packages+=(clang-format clang-tidy)
    # The installation's checks: desktop entry, manual page, icon and the Debian package.
    packages+=(desktop-file-utils man-db groff-base libxml2-utils file dpkg-dev)
    # The run's picture, read as SVG by the unit tests.
    packages+=(libxml2-dev)
    # The fuzz targets: clang with libFuzzer and its sanitizer runtimes.
    packages+=(clang libclang-rt-14-dev)
fi

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
        missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null || { echo "Need root or sudo to install ${missing[*]}" >&2; exit 1; }
    as_root=(sudo)
fi
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
