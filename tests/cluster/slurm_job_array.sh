#!/usr/bin/env bash
# The Slurm job array of docs/clusters.md, as printed but with a handful of small frames, on a
# single-node Slurm cluster that this test starts with its own munge key, configuration, ports
# and folders, and stops afterwards. The frames the tasks write must be those of one local run,
# byte for byte.
# Usage: slurm_job_array.sh docs/clusters.md RENDER_DIR
set -euo pipefail

page=$(realpath "$1") render_dir=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=guide_example.sh
source "$here/guide_example.sh"
# shellcheck source=slurm_cluster.sh
source "$here/slurm_cluster.sh"

require_tools "slurm-wlm, munge" munged munge slurmctld slurmd sbatch sinfo
require_tools python3 python3

work=$(mktemp -d)
trap 'stop_cluster; rm -rf "$work"' EXIT
start_cluster "$work/cluster"

# The job script with the frames, parts, count, size and cores made small: three tasks of two
# frames each.
script=$(guide_block "$page" '^    #!/bin/sh$')
script=$(shrink "$script" '--array=0-23' '--array=0-2')
script=$(shrink "$script" '--cpus-per-task=8' '--cpus-per-task=1')
script=$(shrink "$script" '* 100 + 1' '* 2 + 1')
script=$(shrink "$script" 'first + 99' 'first + 1')
script=$(shrink "$script" '--frames 2400' '--frames 6')
script=$(shrink "$script" '--count 5000000' '--count 20000')
script=$(shrink "$script" '--size 1920x1080' '--size 64x48')
echo "--- the job script"
printf '%s\n' "$script" | tee "$work/turn.sh"

# Submitted as the page says, waiting for the whole array; the tasks inherit this PATH.
submit=$(guide_block "$page" 'sbatch turn\.sh')
echo "--- $submit"
cd "$work"
export PATH="$render_dir:$PATH"
if ! timeout 180 bash -c "${submit/sbatch /sbatch --wait }"; then
    cat slurm-*.out >&2 || true
    echo "FAIL: the job array did not complete" >&2
    exit 1
fi
cat slurm-*.out

# The same animation in one run on this machine.
render=$(printf '%s\n' "$script" | sed -n '/quivvel-render/,$p')
render=${render/-j \"\$SLURM_CPUS_PER_TASK\" /}
render=$(sed -e 's/--frame-range "[^"]*" //' -e 's:frames/turn.png:whole/turn.png:' <<<"$render")
mkdir whole
bash -c "$render"
ls frames
same_frames frames whole
echo "PASS: the job array's frames are those of one run"
