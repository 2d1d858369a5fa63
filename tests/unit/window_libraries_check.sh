#!/usr/bin/env bash
# The windows save BMP pictures only: the program links the render parts it uses, and neither
# libpng nor zlib, which only quivvel-render's PNG pictures need.
# Usage: window_libraries_check.sh path/to/quivvel path/to/quivvel-render
set -uo pipefail

# shellcheck source=../support/require_tools.sh
source "$(dirname "$0")/../support/require_tools.sh"
require_tools binutils readelf || exit 1

needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }

windows=$(needed "$1") || { echo "FAIL: readelf cannot read $1" >&2; exit 1; }
render=$(needed "$2") || { echo "FAIL: readelf cannot read $2" >&2; exit 1; }
# The check itself: quivvel-render does need both, so the names are the ones readelf prints.
for library in libpng16.so.16 libz.so.1; do
    grep -qx "$library" <<<"$render" || { echo "FAIL: quivvel-render does not need $library" >&2; exit 1; }
    if grep -qx "$library" <<<"$windows"; then
        echo "FAIL: the windows' program needs $library" >&2
        exit 1
    fi
done
echo "the windows need neither libpng nor zlib"
