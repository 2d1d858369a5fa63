#!/usr/bin/env bash
# Installs what is missing, builds Quivvel and starts it. The program reads its licence text
# from the working directory, so it is started from the folder that holds gnushort.txt.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

"$here/scripts/install-deps.sh" run
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=Release -DQUIVVEL_BUILD_BENCH=OFF >/dev/null
cmake --build "$here/build" --target quivvel -j"$(nproc)"

cd "$here/resources/share"
exec "$here/build/app/quivvel" "$@"
