#!/usr/bin/env bash
# The Slurm job array of parts and its dependent join from docs/clusters.md, as printed but with
# a small picture in three parts, on a single-node Slurm cluster that this test starts and
# stops. The joined picture must be the file of one local run, byte for byte.
# Usage: slurm_picture_parts.sh docs/clusters.md RENDER_DIR
set -euo pipefail

page=$(realpath "$1") render_dir=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=guide_example.sh
source "$here/guide_example.sh"
# shellcheck source=slurm_cluster.sh
source "$here/slurm_cluster.sh"

require_tools "slurm-wlm, munge" munged munge slurmctld slurmd sbatch sinfo squeue
require_tools python3 python3

work=$(mktemp -d)
trap 'stop_cluster; rm -rf "$work"' EXIT
start_cluster "$work/cluster"

# The parts' script with the parts, count, size and cores made small.
parts=$(guide_block "$page" '--part "\$SLURM_ARRAY_TASK_ID/16"')
parts=$(shrink "$parts" '--array=1-16' '--array=1-3')
parts=$(shrink "$parts" '--cpus-per-task=8' '--cpus-per-task=1')
parts=$(shrink "$parts" '--trajectories 4096' '--trajectories 10')
parts=$(shrink "$parts" '--count 2000000000' '--count 200000')
parts=$(shrink "$parts" '--size 3840x2160' '--size 64x48')
parts=$(shrink "$parts" '/16"' '/3"')
join=$(guide_block "$page" '--join parts/deep-\*\.npz -o deep\.png$')
join=$(shrink "$join" '--cpus-per-task=8' '--cpus-per-task=1')
cd "$work"
printf '%s\n' "$parts" | tee deep.sh
printf '%s\n' "$join" | tee join.sh

# Submitted as the page says; the join is waited for, and it waits for the array.
submit=$(guide_block "$page" 'sbatch --dependency=afterok')
echo "--- $submit"
export PATH="$render_dir:$PATH"
if ! timeout 180 bash -c "${submit/sbatch --dependency/sbatch --wait --dependency}"; then
    cat slurm-*.out >&2 || true
    echo "FAIL: the join job did not complete" >&2
    exit 1
fi
cat slurm-*.out
ls parts
[ "$(ls parts | wc -l)" -eq 3 ] || { echo "FAIL: not three parts" >&2; exit 1; }

# The same picture in one run on this machine.
render=$(printf '%s\n' "$parts" | sed -n '/quivvel-render/,$p')
render=${render/-j \"\$SLURM_CPUS_PER_TASK\" /}
render=$(sed -e 's/--part "[^"]*" -o "[^"]*"/-o whole.png/' <<<"$render")
echo "--- $render"
bash -c "$render"
cmp deep.png whole.png || { echo "FAIL: the joined picture is not the whole one" >&2; exit 1; }
echo "PASS: the joined parts of the job array are the picture of one run"
