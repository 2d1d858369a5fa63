#!/usr/bin/env bash
# The GNU parallel line of docs/clusters.md, as printed but with a handful of small frames,
# with a nodes file that names only this machine (":"). The frames the parts write must be
# those of one local run, byte for byte.
# Usage: parallel_frame_ranges.sh docs/clusters.md RENDER_DIR
set -euo pipefail

page=$(realpath "$1") render_dir=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=guide_example.sh
source "$here/guide_example.sh"

require_tools parallel parallel

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Eight parts of one small frame each.
command=$(guide_block "$page" '^    parallel --sshloginfile')
command=$(shrink "$command" '--frames 2400' '--frames 8')
command=$(shrink "$command" '--count 5000000' '--count 20000')
command=$(shrink "$command" '--size 1920x1080' '--size 64x48')
command=$(shrink "$command" '1:300 301:600 601:900 901:1200 1201:1500 1501:1800 1801:2100 2101:2400' \
    '1:1 2:2 3:3 4:4 5:5 6:6 7:7 8:8')
echo "--- $command"

cd "$work"
echo : >nodes
# GNU parallel keeps its notes (the citation notice) in the home folder.
mkdir home
export HOME="$work/home" PATH="$render_dir:$PATH"
timeout 180 bash -c "$command" || { echo "FAIL: the parallel line failed" >&2; exit 1; }

# The same animation in one run.
render=$(sed -n '/quivvel-render/,/turn\.png/p' <<<"$command")
render=$(sed -e 's/--frame-range {} //' -e 's:frames/turn.png.*:whole/turn.png:' <<<"$render")
mkdir whole
bash -c "$render"
ls frames
same_frames frames whole
echo "PASS: the parts' frames are those of one run"
