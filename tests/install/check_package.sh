#!/usr/bin/env bash
# Builds the Debian package from the build folder into a temporary folder and checks it without
# installing it: the control fields, the run-time dependencies, the files under /usr, that the
# packaged desktop entry names the final /usr paths rather than CPack's staging folder, and
# lintian's verdict on every package cpack made.
# Usage: check_package.sh CPACK BUILD_DIR VERSION HAS_QUIVVEL HAS_RENDER
set -euo pipefail

cpack=$1 build=$2 version=$3 has_quivvel=$4 has_render=$5
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=desktop_entry.sh
source "$here/desktop_entry.sh"
# shellcheck source=install_layout.sh
source "$here/install_layout.sh"
# shellcheck source=package_checks.sh
source "$here/package_checks.sh"

require_tools "dpkg-dev, file, lintian, binutils" dpkg-deb dpkg-shlibdeps file lintian readelf

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    echo "FAIL: cpack -G DEB" >&2
    exit 1
fi
architecture=$(dpkg --print-architecture)
deb="$work/out/quivvel_${version}-1_${architecture}.deb"
if [ ! -f "$deb" ]; then
    ls "$work/out" >&2
    echo "FAIL: no $(basename "$deb")" >&2
    exit 1
fi

field() {
    dpkg-deb -f "$deb" "$1"
}
while read -r name want; do
    got=$(field "$name")
    [ "$got" = "$want" ] || fail "$name is [$got], not [$want]"
done <<EOF
Package quivvel
Version $version-1
Architecture $architecture
Section science
Priority optional
EOF
contact=$(head -n 1 "$here/../../docs/contact")
[ "$(field Maintainer)" = "$contact" ] || fail "Maintainer is [$(field Maintainer)], not [$contact]"
[ "$(field Recommends)" = ffmpeg ] || fail "Recommends is [$(field Recommends)], not [ffmpeg]"
[ "$(field Description | head -n 1)" = 'draws the Lorenz attractor' ] || fail "Description"
if field Description | awk 'length > 79' | grep . >&2; then
    fail "Description lines longer than 79 columns"
fi

# Each dependency names one package (no alternatives needed here) that this machine, where
# the program was built and runs, has installed in a version the constraint allows.
depends=$(field Depends)
echo "Depends: $depends"
needed=(qt6-qpa-plugins fonts-liberation2 libc6 libstdc++6)
if [ "$has_quivvel" = 1 ]; then
    needed+=(libqt6core6 libqt6gui6 libqt6widgets6 libjpeg62-turbo)
fi
if [ "$has_render" = 1 ]; then
    needed+=(libpng16-16)
fi
declare -A listed=()
IFS=',' read -r -a clauses <<<"$depends"
for clause in "${clauses[@]}"; do
    if [[ $clause =~ ^\ *([a-z0-9.+-]+)(\ \(([<>=]+)\ ([^\)]+)\))?\ *$ ]]; then
        package=${BASH_REMATCH[1]} relation=${BASH_REMATCH[3]} bound=${BASH_REMATCH[4]}
        listed[$package]=1
        installed=$(dpkg-query -W -f='${Version}' "$package" 2>/dev/null) ||
            { fail "dependency $package is not a package installed here"; continue; }
        if [ -n "$relation" ] && ! dpkg --compare-versions "$installed" "$relation" "$bound"; then
            fail "dependency $clause is not met by the installed $installed"
        fi
    else
        fail "dependency clause [$clause] is not of the form 'name (op version)'"
    fi
done
for package in "${needed[@]}"; do
    [ -n "${listed[$package]:-}" ] || fail "Depends lacks $package"
done

# The files: the installation's layout under /usr and nothing else.
mkdir "$work/root"
dpkg-deb -x "$deb" "$work/root"
metainfo_files=("$work"/root/usr/share/metainfo/*.metainfo.xml)
id=$(metainfo_id "${metainfo_files[0]}")
# The package alone adds Debian's changelog and lintian's overrides to the installation.
{
    expected_files "$has_quivvel" "$has_render"
    echo share/doc/quivvel/changelog.Debian.gz
    echo share/lintian/overrides/quivvel
} | sed -e "s:/ID\.metainfo:/$id.metainfo:" -e 's:^:usr/:' | LC_ALL=C sort >"$work/expected"
(cd "$work/root" && find . \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort) >"$work/packaged"
if ! diff -u "$work/expected" "$work/packaged" >&2; then
    fail "packaged files differ from the expected ones (- expected, + packaged)"
fi
if dpkg-deb -c "$deb" | grep -v ' \./usr/' >&2; then
    fail "entries outside /usr"
fi

entry="$work/root/usr/share/applications/quivvel.desktop"
if desktop_exec_argv "$entry"; then
    [ "${EXEC_ARGV[*]}" = /usr/bin/quivvel ] || fail "packaged Exec is [${EXEC_ARGV[*]}]"
else
    fail "packaged Exec cannot be read"
fi
[ "$(desktop_value Path "$entry")" = /usr/share/quivvel ] || fail "packaged Path is not /usr/share/quivvel"
if grep -rl -e _CPack_Packages -e "$build" "$work/root" >&2; then
    fail "files name the build or staging folder"
fi
if grep -rlE 'example\.(org|com|net)' "$work/root" >&2; then
    fail "files name a placeholder address"
fi

for program in quivvel quivvel-render; do
    binary="$work/root/usr/bin/$program"
    [ -f "$binary" ] || continue
    description=$(file -b "$binary")
    [[ $description == *", stripped"* ]] || fail "$program is not stripped: $description"
    # lintian has no tag for this one of Debian's hardening flags.
    readelf -d "$binary" | grep -qE '\(FLAGS(_1)?\) .*\bNOW\b' || fail "$program is not bound now"
done

# lintian on every package, the Python module's too: no error and no warning. Its hardening
# and stripping notes are only informational, but the package is meant to pass them.
for package in "$work"/out/*.deb; do
    name=$(basename "$package")
    lintian --pedantic --display-info --fail-on error,warning --no-cfg "$package" \
        >"$work/lintian.log" 2>&1 || fail "lintian reports errors or warnings on $name"
    sed "s/^/lintian $name: /" "$work/lintian.log"
    if grep -qE '^I: [^ ]+: (hardening-|binary-has-unneeded-section)' "$work/lintian.log"; then
        fail "lintian: $name is not hardened or not stripped as Debian's packages are"
    fi
done

echo "package $(basename "$deb") checked, $failures failures"
[ "$failures" -eq 0 ]
