#!/usr/bin/env bash
# The Dask example of docs/clusters.md, as printed but with a small picture and a LocalCluster
# of two worker processes in place of the scheduler's address. The picture it saves must be the
# file of one quivvel-render run, byte for byte.
# Usage: dask_picture_parts.sh docs/clusters.md RENDER_DIR PYTHON_MODULE_DIR PYTHON
set -euo pipefail

page=$(realpath "$1") render_dir=$(realpath "$2") module_dir=$(realpath "$3") python=$4
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=guide_example.sh
source "$here/guide_example.sh"

"$python" -c 'import dask.distributed' ||
    { echo "FAIL: dask.distributed (python3-distributed) is missing" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

script=$(guide_block "$page" '^    from dask\.distributed import Client$')
script=$(shrink "$script" 'trajectories=4096' 'trajectories=12')
script=$(shrink "$script" 'count=2000000000' 'count=200000')
script=$(shrink "$script" 'size, parts = (3840, 2160), 16' 'size, parts = (64, 48), 5')
script=$(shrink "$script" 'Client("tcp://scheduler:8786")' \
    'Client(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None)')
cd "$work"
printf '%s\n' "$script" | tee deep.py
# Worker processes import the module too; they find it as this process does.
PYTHONPATH="$module_dir" timeout 180 "$python" deep.py ||
    { echo "FAIL: the Dask example failed" >&2; exit 1; }

# The one run the page says the picture is, made as small as the script.
"$render_dir/quivvel-render" --type density --trajectories 12 --count 200000 --size 64x48 \
    --gradient inferno -o whole.png
cmp deep.png whole.png || { echo "FAIL: the Dask picture is not the whole one" >&2; exit 1; }
echo "PASS: the parts joined on Dask are the picture of one run"
