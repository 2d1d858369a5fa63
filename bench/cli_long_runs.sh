#!/usr/bin/env bash
# Steps per second and peak memory of quivvel-render for long runs and large images, measured
# with GNU time. Memory must not grow with Count: compare 10^7 with 10^9 steps.
# Usage: bench/cli_long_runs.sh path/to/quivvel-render [counts...]   (default: 10^7 10^9)
# Takes several minutes at 10^9 steps; not part of the tests.
set -euo pipefail

render=$(realpath "$1")
shift
counts=("${@:-10000000 1000000000}")
read -r -a counts <<<"${counts[*]}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# measure LABEL STEPS ARGS...: one run, one line of figures. The machine may be shared, so
# the rate is given by CPU time (user + system) as well as by the wall clock.
measure() {
    local label=$1 steps=$2
    shift 2
    /usr/bin/time -v "$render" "$@" 2>"$work/time" >/dev/null
    awk -F': ' -v label="$label" -v steps="$steps" '
        /User time/ { cpu += $2 }
        /System time/ { cpu += $2 }
        /Elapsed \(wall clock\)/ { n = split($2, t, ":"); for (i = 1; i <= n; i++) wall = wall * 60 + t[i] }
        /Maximum resident set size/ { rss = $2 }
        END {
            rate = steps > 0 ? sprintf("%6.1f M/s (wall) %6.1f M/s (CPU)", steps / wall / 1e6,
                                       steps / cpu / 1e6) : "";
            printf "%-30s %11d steps %8.2f s wall %8.2f s CPU %8.1f MiB peak RSS  %s\n",
                   label, steps, wall, cpu, rss / 1024, rate
        }' "$work/time"
}

echo "quivvel-render $("$render" --version | head -n 1 | awk '{print $3}') on $(nproc) cores"
for count in "${counts[@]}"; do
    measure "dots 640x480" "$count" --count "$count" -o "$work/d.bmp"
    measure "line 640x480" "$count" --count "$count" --type line -o "$work/l.bmp"
done
measure "8000x8000 background only, BMP" 0 --count 0 --size 8000x8000 -o "$work/big.bmp"
measure "8000x8000 background only, PNG" 0 --count 0 --size 8000x8000 -o "$work/big.png"
measure "8000x8000 10^7 dots, scale 12, PNG" 10000000 --count 10000000 --scale 12 \
    --size 8000x8000 -o "$work/big.png"
