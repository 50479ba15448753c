#!/usr/bin/env bash
# Builds the .deb from a finished build folder and checks it as a user would meet it.
#   packaging/check_package.sh BUILD_DIR
# 1. cpack makes BUILD_DIR/package/lumbrix_VERSION_ARCH.deb; its Depends must hold the Qt libraries
#    (found by dpkg-shlibdeps, so a missing library list shows here).
# 2. The package is installed: for real with apt-get when run as root and no lumbrix package is
#    installed yet (CI, on a throwaway machine), else unpacked into a scratch root with dpkg -x.
# 3. On the installed files: desktop-file-validate on the menu entry, appstreamcli validate-tree on
#    the metainfo and its menu entry, the menu entry's icon present at every size in the hicolor
#    theme, and the smoke test (packaging/smoke_test.sh) of the installed program under Xvfb.
# 4. A real installation is removed again with apt-get remove, and none of its files may remain.
set -euo pipefail
cd "$(dirname "$0")/.."

build=$1
icon_sizes=(16 32 48 64 128 256)

echo "-- Packaging"
rm -f "$build"/package/lumbrix_*.deb
(cd "$build" && cpack >package.log 2>&1) || { cat "$build/package.log" >&2; exit 1; }
debs=("$build"/package/lumbrix_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "cpack made no single lumbrix .deb" >&2; exit 1; }
deb=$(realpath "${debs[0]}")
depends=$(dpkg-deb -f "$deb" Depends)
echo "$(basename "$deb"): $(du -k "$deb" | cut -f1) KB; Depends: $depends"
grep -q 'libqt6widgets6' <<<"$depends" || { echo "the .deb does not depend on Qt's libraries" >&2; exit 1; }

scratch=$(mktemp -d)
installed=
# apt ARG...: apt-get, its chatter shown only when it fails; waits for another apt to finish.
apt() {
    DEBIAN_FRONTEND=noninteractive apt-get -y -qq -o DPkg::Lock::Timeout=120 "$@" >"$scratch/apt.log" 2>&1 ||
        { cat "$scratch/apt.log" >&2; return 1; }
}
finish() {
    [ -z "$installed" ] || apt remove lumbrix || true
    rm -rf "$scratch"
}
trap finish EXIT

# The package's files, as absolute paths without the leading ".".
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }')
if [ "$(id -u)" -eq 0 ] && ! dpkg-query -W -f='${Status}' lumbrix 2>/dev/null | grep -q 'ok installed'; then
    echo "-- Installing with apt-get"
    installed=yes
    apt install "$deb"
    root=
else
    echo "-- Unpacking into a scratch root (not root, or a lumbrix package is installed already)"
    dpkg -x "$deb" "$scratch/root"
    root=$scratch/root
fi
path_of() { # the installed path of the package's file matching the pattern
    grep -E "$1" <<<"$files" | head -n 1 | sed "s|^|$root|"
}
desktop=$(path_of '^/usr/share/applications/[^/]+\.desktop$')
program=$(path_of '/bin/lumbrix$')
help_txt=$(path_of '/lumbrix/Help\.txt$')
for f in "$desktop" "$program" "$help_txt"; do
    [ -n "$f" ] && [ -e "$f" ] || { echo "the package lacks a menu entry, the program or Help.txt" >&2; exit 1; }
done

echo "-- Menu entry, metainfo and icons"
desktop-file-validate "$desktop"
# validate-tree checks the metainfo and that its menu entry is installed beside it; it reads only
# the package's files, so the scratch root serves for both ways of installing.
[ -n "$root" ] || dpkg -x "$deb" "$scratch/root"
appstreamcli validate-tree --no-net "$scratch/root"
icon=$(sed -n 's/^Icon=//p' "$desktop")
for size in "${icon_sizes[@]}"; do
    png=$root/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png
    file "$png" | grep -q "PNG image data, $size x $size," || { echo "no $size x $size icon at $png" >&2; exit 1; }
done
echo "menu entry and metainfo valid; icon $icon at ${icon_sizes[*]} pixels"

echo "-- Smoke test of the installed program"
xvfb-run -a -s "-screen 0 1600x1200x24" packaging/smoke_test.sh "$program" "$help_txt"

if [ -n "$installed" ]; then
    echo "-- Removing with apt-get"
    installed=
    apt remove lumbrix
    if dpkg-query -W -f='${Status}' lumbrix 2>/dev/null | grep -q 'ok installed'; then
        echo "lumbrix is still installed after apt-get remove" >&2
        exit 1
    fi
    left=$(while read -r f; do [ ! -e "$f" ] || echo "$f"; done <<<"$files")
    [ -z "$left" ] || { echo "files left after apt-get remove:" >&2; echo "$left" >&2; exit 1; }
    echo "removed; none of its $(wc -l <<<"$files") files is left"
fi
echo "Package checks passed."
