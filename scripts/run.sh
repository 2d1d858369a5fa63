#!/usr/bin/env bash
# Installs what is missing, builds Quivvel and starts it. The program reads its licence text
# from the working directory, so it is started from the folder that holds gnushort.txt.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

# The program needs a display and says so when it has none; say it here, before building.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "run.sh: no display to show Quivvel's windows on (neither DISPLAY nor WAYLAND_DISPLAY" \
        "is set); run it in a desktop session or under xvfb-run, or draw pictures without a" \
        "display with quivvel-render" >&2
    exit 1
fi

"$here/scripts/install-deps.sh" run
# The release preset: Release, no tests and no benchmarks, so none of their tools is needed.
cd "$here"
cmake --preset release >/dev/null
cmake --build --preset release --target quivvel -j"$(nproc)"

cd "$here/resources/share"
exec "$here/build/app/quivvel" "$@"
