#!/usr/bin/env bash
# Builds python3-quivvel from the build folder into a temporary folder and checks it without
# installing it: its control fields and dependencies, its files in Debian's Python path,
# lintian, and that Debian's python3 imports the packaged module and counts with it. Then
# installs the module with cmake --install into a temporary prefix and imports it from there.
# Usage: check_python_package.sh CPACK BUILD_DIR VERSION PYTHON3
set -euo pipefail

cpack=$1 build=$2 version=$3 python=$4

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=package_checks.sh
source "$here/package_checks.sh"
require_tools "dpkg-dev, lintian" dpkg-deb dpkg-shlibdeps lintian

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! "$cpack" --config "$build/CPackPythonConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    echo "FAIL: cpack --config CPackPythonConfig.cmake" >&2
    exit 1
fi
deb="$work/out/python3-quivvel_${version}-1_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { ls "$work/out" >&2; echo "FAIL: no $(basename "$deb")" >&2; exit 1; }

[ "$(dpkg-deb -f "$deb" Package)" = python3-quivvel ] || fail "Package is not python3-quivvel"
[ "$(dpkg-deb -f "$deb" Section)" = python ] || fail "Section is not python"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in python3-numpy 'python3 (>= ' libc6 libstdc++6; do
    grep -qF "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done

dpkg-deb -x "$deb" "$work/root"
site="$work/root/usr/lib/python3/dist-packages"
(cd "$work/root" && find . -type f -printf '%P\n' | LC_ALL=C sort) >"$work/packaged"
module=$(cd "$site" && ls quivvel.cpython-*.so 2>/dev/null || true)
printf '%s\n' "usr/lib/python3/dist-packages/$module" usr/lib/python3/dist-packages/quivvel.pyi \
    usr/share/doc/python3-quivvel/changelog.Debian.gz usr/share/doc/python3-quivvel/copyright \
    usr/share/lintian/overrides/python3-quivvel |
    LC_ALL=C sort >"$work/expected"
diff -u "$work/expected" "$work/packaged" >&2 || fail "packaged files differ (- expected, + packaged)"

if ! lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1; then
    cat "$work/lintian.log" >&2
    fail "lintian"
fi

imported() {  # imported SITE_FOLDER
    PYTHONPATH=$1 "$python" -c '
import numpy, quivvel, sys
counts = quivvel.counts(count=100000)
assert counts.dtype == numpy.uint32 and counts.sum() > 0
assert quivvel.__file__.startswith(sys.argv[1]), quivvel.__file__
' "$1"
}
imported "$site" || fail "the packaged module does not import and count"

prefix="$work/prefix"
if cmake --install "$build" --component python --prefix "$prefix" >"$work/install.log" 2>&1; then
    installed=$("$python" -c 'import sys; print("lib/python%d.%d/dist-packages" % sys.version_info[:2])')
    imported "$prefix/$installed" || fail "the module installed by cmake --install does not import"
else
    cat "$work/install.log" >&2
    fail "cmake --install --component python"
fi

[ "$failures" -eq 0 ] || exit 1
echo "python3-quivvel: fields, files, lintian, import from the package and from cmake --install"
