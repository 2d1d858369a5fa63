#!/usr/bin/env bash
# Fuzzes for longer than the test command does: builds the fuzz targets in a folder of their
# own and runs each for the given time. What the runs find stays in that folder
# (fuzz/corpus/<name> for new inputs, fuzz/artifacts for crashes); copy a crash into
# fuzz/corpus/<name> once it is mended, so that every later run replays it.
# Usage: fuzz/run-long.sh [seconds per target, default 1800] [name ...]
#   names: conversions canvas bmp render (default all); QUIVVEL_FUZZ_BUILD sets the folder.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-1800}
shift || true
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
    names=(conversions canvas bmp render)
fi
build=${QUIVVEL_FUZZ_BUILD:-$here/build-fuzz}

CC=clang CXX=clang++ cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUIVVEL_FUZZ=ON -DQUIVVEL_BUILD_GUI=OFF -DQUIVVEL_BUILD_BENCH=OFF \
    -DQUIVVEL_FUZZ_SECONDS="$seconds"
cmake --build "$build" -j"$(nproc)" --target "${names[@]/%/_fuzz}"
# The targets are single-threaded, so as many run at once as there are cores.
pattern="^($(IFS='|'; echo "${names[*]/%/_fuzz}"))\$"
ctest --test-dir "$build" -L fuzz -R "$pattern" -j"$(nproc)" --output-on-failure -V
