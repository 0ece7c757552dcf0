#!/usr/bin/env bash
# Checks what a desktop installation gets from a build.
#   check_install.sh staged  BUILD_DIR VERSION   cmake --install into a staging folder
#   check_install.sh package BUILD_DIR VERSION   the Debian package from cpack
set -euo pipefail
check=$1 build_dir=$2 version=$3
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Every installed file, and nothing else: a test program must not ship.
expected="/usr/bin/tessaloquine
/usr/bin/tessaloquine-short
/usr/share/applications/tessaloquine.desktop
/usr/share/icons/hicolor/scalable/apps/tessaloquine.svg
/usr/share/man/man1/tessaloquine-short.1
/usr/share/man/man1/tessaloquine.1"

if [[ $check == package ]]; then
    cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work" >"$work/cpack.log" ||
        { cat "$work/cpack.log" >&2; fail "cpack failed"; }
    deb=$(echo "$work"/tessaloquine_"$version"_*.deb)
    [[ -f $deb ]] || fail "no package tessaloquine_${version}_*.deb"

    # A package whose files differ from the installation's.
    files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' | sort)
    [[ $files == "$expected" ]] || fail "package holds:"$'\n'"$files"

    # dpkg-shlibdeps not run, or not finding the libraries, leaves Depends short.
    depends=$(dpkg-deb -f "$deb" Depends)
    for library in libc6 libstdc++6 libglut libglew libglx0 libx11-6; do
        [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
    done
    exit 0
fi

DESTDIR="$work/stage" cmake --install "$build_dir" --prefix /usr >"$work/install.log" ||
    { cat "$work/install.log" >&2; fail "cmake --install failed"; }
root=$work/stage/usr

# A missing or extra install rule.
files=$(cd "$work/stage" && find . ! -type d | sed 's/^\.//' | sort)
[[ $files == "$expected" ]] || fail "installed:"$'\n'"$files"
for program in tessaloquine tessaloquine-short; do
    kind=$(file -b "$root/bin/$program")
    [[ $kind == ELF*executable* ]] || fail "$program is $kind"
    [[ -x $root/bin/$program ]] || fail "$program is not executable"
done

# A desktop entry that menus reject, or that names a program or icon that is not there.
entry=$root/share/applications/tessaloquine.desktop
validation=$(desktop-file-validate "$entry" 2>&1) || true
[[ -z $validation ]] || fail "desktop-file-validate: $validation"
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
icon_name=$(sed -n 's/^Icon=//p' "$entry")
[[ -x $root/bin/$exec_name ]] || fail "Exec=$exec_name is not installed"
[[ -f $root/share/icons/hicolor/scalable/apps/$icon_name.svg ]] || fail "Icon=$icon_name is not installed"

# A desktop shell matches the window to this entry by the class the program gives it.
identity=$source_dir/runtime/app/window_identity.h
window_class=$(sed -n 's/^inline constexpr std::string_view WINDOW_CLASS = "\(.*\)";$/\1/p' "$identity")
[[ -n $window_class ]] || fail "no WINDOW_CLASS in $identity"
startup_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
[[ $startup_class == "$window_class" ]] ||
    fail "StartupWMClass=$startup_class, but the program's window class is $window_class"

# A hand-written icon that is not well-formed XML shows as nothing.
xmllint --noout "$root/share/icons/hicolor/scalable/apps/tessaloquine.svg" ||
    fail "the icon is not well-formed"

# A manual page that man renders with warnings, or whose NAME line whatis cannot read; the
# short program's page points at the main one.
cd "$root/share/man"
for page in man1/tessaloquine.1 man1/tessaloquine-short.1; do
    LC_ALL=C.UTF-8 MANWIDTH=80 MANPAGER=cat man --warnings=w -l "$page" >"$work/page.txt" 2>"$work/page.err" ||
        fail "man -l $page failed: $(cat "$work/page.err")"
    [[ ! -s $work/page.err ]] || fail "man -l $page: $(cat "$work/page.err")"
    grep -q "^EXIT STATUS" "$work/page.txt" || fail "$page renders without its sections"
    lexgrog "$page" >/dev/null || fail "whatis cannot read the NAME of $page"
done
