#!/usr/bin/env bash
# The GNU parallel lines of parts and their join from docs/clusters.md, as printed but with a
# small picture in 16 parts, with a nodes file that names only this machine (":"). The joined
# picture must be the file of one local run, byte for byte.
# Usage: parallel_picture_parts.sh docs/clusters.md RENDER_DIR
set -euo pipefail

page=$(realpath "$1") render_dir=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=guide_example.sh
source "$here/guide_example.sh"

require_tools parallel parallel

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

commands=$(guide_block "$page" '--part \{\}/16')
commands=$(shrink "$commands" '--trajectories 4096' '--trajectories 40')
commands=$(shrink "$commands" '--count 2000000000' '--count 200000')
commands=$(shrink "$commands" '--size 3840x2160' '--size 64x48')
echo "--- $commands"

cd "$work"
echo : >nodes
mkdir home
export HOME="$work/home" PATH="$render_dir:$PATH"
timeout 180 bash -c "$commands" || { echo "FAIL: the parallel lines failed" >&2; exit 1; }
[ "$(ls parts | wc -l)" -eq 16 ] || { echo "FAIL: not 16 parts: $(ls parts)" >&2; exit 1; }

# The same picture in one run.
render=$(sed -n '/quivvel-render --type/,/-o parts/p' <<<"$commands")
render=$(sed -e 's/--part {}\/16 -o parts\/deep-{}.npz.*/-o whole.png/' <<<"$render")
echo "--- $render"
bash -c "$render"
cmp deep.png whole.png || { echo "FAIL: the joined picture is not the whole one" >&2; exit 1; }
echo "PASS: the joined parts are the picture of one run"
