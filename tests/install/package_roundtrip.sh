#!/usr/bin/env bash
# Installs the Debian package on this machine with apt-get (without recommended packages, so
# Depends alone must be enough), starts the program from its menu entry on a virtual display,
# renders with quivvel-render, then removes the package and checks that none of its files is
# left. Changes the system, so it is not part of ctest; run it as root on a machine (or a
# chroot) where quivvel is not installed.
# Usage: package_roundtrip.sh PACKAGE.deb SCREENSHOT_DIR
set -euo pipefail

deb=$(realpath "$1") shots=$2
here=$(cd "$(dirname "$0")" && pwd)

if dpkg-query -W -f='${Status}' quivvel 2>/dev/null | grep -q 'ok installed'; then
    echo "quivvel is installed already; this check would remove it" >&2
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

echo "--- apt-get install $(basename "$deb")"
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$deb"
dpkg -L quivvel | sort >"$work/listed"
while read -r path; do
    [ -e "$path" ] || fail "dpkg -L lists $path, which is not there"
done <"$work/listed"
grep -c . "$work/listed" | sed 's/^/paths listed by dpkg -L: /'

echo "--- the program from its menu entry"
"$here/start_from_menu.sh" --entry /usr/share/applications/quivvel.desktop "$shots"

if [ -x /usr/bin/quivvel-render ]; then
    echo "--- quivvel-render"
    (cd "$work" && quivvel-render -o picture.png && quivvel-render -o picture.bmp) ||
        fail "quivvel-render failed"
    [ "$(stat -c %s "$work/picture.bmp")" -eq 1228854 ] || fail "picture.bmp is not 640 x 480"
fi
if command -v man >/dev/null; then
    man -w quivvel >/dev/null || fail "man does not find quivvel(1)"
fi

echo "--- apt-get remove quivvel"
DEBIAN_FRONTEND=noninteractive apt-get remove -y quivvel
if dpkg-query -W -f='${Status}' quivvel 2>/dev/null | grep -q 'installed'; then
    fail "quivvel still installed: $(dpkg-query -W -f='${Status}' quivvel)"
fi
left=0
while read -r path; do
    # Folders that other packages share (/usr/share/icons ...) stay; files never may, nor the
    # package's own folders.
    if [ -e "$path" ] && { [ ! -d "$path" ] || [[ $path == */quivvel ]]; }; then
        echo "left behind: $path" >&2
        left=$((left + 1))
    fi
done <"$work/listed"
[ "$left" -eq 0 ] || fail "$left paths left after removal"
echo "PASS: installed, started from the menu, rendered, removed without leftovers"
