#!/usr/bin/env bash
# Installs the build into a temporary prefix (with a blank in its name, as a user's folder may
# have) and checks what a desktop sees: the files, the desktop entry leading to the program and
# its licence folder, the icons, the AppStream metainfo and the manual pages.
# Usage: check_install.sh BUILD_DIR SOURCE_DIR VERSION HAS_QUIVVEL HAS_RENDER [PYTHON_MODULE]
set -euo pipefail

build=$1 source_dir=$2 version=$3 has_quivvel=$4 has_render=$5 python_module=${6:-}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=desktop_entry.sh
source "$here/desktop_entry.sh"
# shellcheck source=install_layout.sh
source "$here/install_layout.sh"
# shellcheck source=../support/require_tools.sh
source "$here/../support/require_tools.sh"

require_tools "desktop-file-utils, appstream, groff-base, man-db" \
    desktop-file-validate appstreamcli groff man

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/install prefix"

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
    cat "$work/install.log" >&2
    echo "FAIL: cmake --install" >&2
    exit 1
fi

# Exactly the expected files: nothing missing, no test program or library slipping in.
metainfo_files=("$prefix"/share/metainfo/*.metainfo.xml)
metainfo=${metainfo_files[0]}
id=$(metainfo_id "$metainfo")
if [ "$(basename "$metainfo")" != "$id.metainfo.xml" ]; then
    fail "metainfo file $(basename "$metainfo") is not named after its id [$id]"
fi
expected_files "$has_quivvel" "$has_render" "$python_module" | sed "s:/ID\.metainfo:/$id.metainfo:" |
    LC_ALL=C sort >"$work/expected"
(cd "$prefix" && find . \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort) >"$work/installed"
if ! diff -u "$work/expected" "$work/installed" >&2; then
    fail "installed files differ from the expected ones (- expected, + installed)"
fi

for program in quivvel quivvel-render; do
    if [ -e "$prefix/bin/$program" ] && [ ! -x "$prefix/bin/$program" ]; then
        fail "bin/$program is not executable"
    fi
done
if [ "$has_render" = 1 ]; then
    shown=$("$prefix/bin/quivvel-render" --version 2>&1) || fail "installed quivvel-render --version failed"
    grep -qF "$version" <<<"$shown" || fail "quivvel-render --version does not name $version: $shown"
fi
if [ "$has_quivvel" = 1 ] && ldd "$prefix/bin/quivvel" | grep 'not found' >&2; then
    fail "the installed program misses libraries"
fi

cmp -s "$source_dir/resources/share/gnushort.txt" "$prefix/share/quivvel/gnushort.txt" ||
    fail "installed gnushort.txt differs from resources/share/gnushort.txt"
cmp -s "$source_dir/COPYING" "$prefix/share/doc/quivvel/COPYING" || fail "COPYING differs"

for size in 16 32 48 256; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/quivvel.png"
    if [ -f "$icon" ] && [ "$(png_size "$icon")" != "${size}x${size}" ]; then
        fail "$icon is $(png_size "$icon")"
    fi
done

# The entry, read as a menu reads it, starts the installed program in the licence folder.
entry="$prefix/share/applications/quivvel.desktop"
if desktop_exec_argv "$entry"; then
    if [ "${#EXEC_ARGV[@]}" -ne 1 ] || [ "${EXEC_ARGV[0]}" != "$prefix/bin/quivvel" ]; then
        fail "Exec reads as $(printf '[%s]' "${EXEC_ARGV[@]}"), not [$prefix/bin/quivvel]"
    fi
else
    fail "Exec cannot be read"
fi
path=$(desktop_value Path "$entry") || fail "no Path"
[ -f "$path/gnushort.txt" ] || fail "Path [$path] holds no gnushort.txt"
[ "$(desktop_value Icon "$entry")" = quivvel ] || fail "Icon is not quivvel"
# One main category, so that no menu lists the program twice.
[ "$(desktop_value Categories "$entry")" = 'Science;Math;' ] || fail "Categories"
report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate failed"
echo "$report"
if grep -E ': (error|warning|hint):' <<<"$report" >/dev/null; then
    fail "desktop-file-validate has errors, warnings or hints"
fi

# AppStream: the file alone, pedantic, then with the entry and the icons it refers to.
appstreamcli validate --pedantic --no-net "$metainfo" || fail "appstreamcli validate"
appstreamcli validate-tree --pedantic --no-net "$prefix" || fail "appstreamcli validate-tree"
grep -qF '<launchable type="desktop-id">quivvel.desktop</launchable>' "$metainfo" ||
    fail "metainfo does not launch quivvel.desktop"
grep -qF "<release version=\"$version\"" "$metainfo" || fail "metainfo has no release $version"

# Manual pages: groff warns of nothing, and man shows each under its own name and version.
for page in "$prefix"/share/man/man1/*.1.gz; do
    name=$(basename "$page" .1.gz)
    warnings=$(gzip -dc "$page" | groff -man -ww -z 2>&1) || fail "groff failed on $name.1"
    [ -z "$warnings" ] || fail "groff warns on $name.1: $warnings"
    shown=$(MANWIDTH=80 man -l "$page" 2>/dev/null) || fail "man -l $name.1 failed"
    grep -qE "^ +$name - " <<<"$shown" || fail "$name.1 has no NAME line for $name"
    grep -qF "Quivvel $version" <<<"$shown" || fail "$name.1 does not show version $version"
done

echo "install layout checked, $failures failures"
[ "$failures" -eq 0 ]
