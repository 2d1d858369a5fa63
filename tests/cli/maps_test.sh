#!/usr/bin/env bash
# The maps of the Lorenz system from quivvel-render as a process: --maxima and --crossings read
# back by NumPy and checked against the --points of the same render, the map and section
# pictures the same on one thread and two and drawn again by --from, and the refusals.
# Usage: maps_test.sh path/to/quivvel-render
set -uo pipefail

# shellcheck source=cli_lib.sh
source "$(dirname "$0")/cli_lib.sh"
require_numpy

# --- refusals: exit 2, the option named, nothing written -------------------------------------

plane="a plane AXIS=VALUE[,WAY] (AXIS x, y or z; VALUE a number with '.' as the decimal point; WAY up, down or both) or none"
while IFS='|' read -r message args; do
    # shellcheck disable=SC2086
    expect_refusal "$message" $args
done <<EOF_CASES
--section: 'w=27' is not $plane|--type section --section w=27 -o x.png
--section: 'z=27,sideways' is not $plane|--type section --section z=27,sideways -o x.png
--section: 'z=abc' is not $plane|--type section --section z=abc -o x.png
--section: 'z=inf' is not $plane|--type section --section z=inf -o x.png
--section: 'z' is not $plane|--type section --section z -o x.png
--section: only a section (--type section) or --crossings uses the plane|--type map --section z=27 -o x.png
--maxima: 'm.txt' is neither a .csv nor a .npy file|--maxima m.txt -o x.png
--crossings: 'c.png' is neither a .csv nor a .npy file|--type section --crossings c.png -o x.png
--type: 'maps' is not a drawing type (dots, line, density, map or section)|--type maps -o x.png
-o: an SVG file holds dots or a line, not a density image; write a .png|--type map -o x.svg
--maxima: an animation writes pictures only, not the maxima or crossings|--frames 2 --maxima m.csv -o f.png
EOF_CASES

# --- the files against the render's own points -----------------------------------------------

"$render" --count 30000 --points p.npy --maxima m.csv --crossings c.csv --section x=0,both \
    -o a.png || fail "dots with --maxima and --crossings failed"
"$render" --count 30000 --maxima m.npy --crossings c.npy --section x=0,both -o b.png ||
    fail "the .npy files failed"
"$python3" - <<'PY' || fail "the maxima or crossings are not those of the points"
import numpy as np
points = np.load("p.npy")
drawn = points[101:]
steps = np.arange(101, len(points))
z = drawn[:, 2]
n = np.nonzero((z[:-2] < z[1:-1]) & (z[1:-1] >= z[2:]))[0] + 1
assert open("m.csv").readline() == "step,x,y,z\n"
maxima = np.loadtxt("m.csv", delimiter=",", skiprows=1)
assert len(n) > 100 and maxima.shape == (len(n), 4), (len(n), maxima.shape)
assert (maxima[:, 0] == steps[n]).all() and (maxima[:, 1:] == drawn[n]).all()
assert (np.load("m.npy") == maxima).all()

# x = 0 either way, interpolated in extended precision.
x = drawn[:, 0].astype(np.longdouble)
a, b = x[:-1], x[1:]
k = np.nonzero(((a < 0) & (0 <= b)) | ((a > 0) & (0 >= b)))[0]
t = (0 - a[k]) / (b[k] - a[k])
near = drawn[k].astype(np.longdouble)
far = drawn[k + 1].astype(np.longdouble)
want = (near + t[:, None] * (far - near)).astype(np.float64)
want[:, 0] = 0
crossings = np.loadtxt("c.csv", delimiter=",", skiprows=1)
assert len(k) > 20 and crossings.shape == (len(k), 4), (len(k), crossings.shape)
assert (crossings[:, 0] == steps[k + 1]).all()
assert (crossings[:, 1:].view(np.uint64) == want.view(np.uint64)).all()
assert (np.load("c.npy") == crossings).all()
PY

# --- one thread or two, several trajectories, --from: the same bytes --------------------------

for type in map section; do
    for jobs in 1 2; do
        "$render" --type "$type" --fit --count 400000 --trajectories 7 --gradient inferno \
            --gamma 0.6 --aa 2 --glow 3 -j "$jobs" --maxima "m$jobs.csv" \
            --crossings "c$jobs.npy" --counts "n$jobs.npy" -o "$type$jobs.png" ||
            fail "--type $type -j $jobs failed"
    done
    cmp -s "${type}1.png" "${type}2.png" && cmp -s m1.csv m2.csv && cmp -s c1.npy c2.npy &&
        cmp -s n1.npy n2.npy || fail "--type $type differs between -j 1 and -j 2"
    "$render" --from "${type}1.png" -j 2 -o "again.png" && cmp -s "${type}1.png" again.png ||
        fail "--from did not draw the $type again byte for byte"
done
"$python3" - <<'PY' || fail "the files of several trajectories are wrong"
import numpy as np
m = np.loadtxt("m1.csv", delimiter=",", skiprows=1)
assert open("m1.csv").readline() == "trajectory,step,x,y,z\n"
assert set(m[:, 0]) == set(range(1, 8)), set(m[:, 0])
assert (np.diff(m[:, 0]) >= 0).all()
counts = np.load("n1.npy")
assert counts.dtype == np.dtype("<u4") and counts.sum() > 0
PY

# The section records its plane only when given, and --from takes it.
"$render" --type section --section y=1.5,down --count 50000 -o s.png || fail "a section failed"
"$python3" - <<'PY' || fail "the section's plane is not recorded only when given"
assert b"Quivvel:section\0y=1.5,down" in open("s.png", "rb").read()
assert b"Quivvel:section" not in open("section1.png", "rb").read()
PY
"$render" --from s.png -o s2.png && cmp -s s.png s2.png || fail "--from lost the section's plane"
"$render" --type section --section none --count 50000 -o d1.png &&
    "$render" --type section --count 50000 -o d2.png && cmp -s d1.png d2.png ||
    fail "--section none is not the default plane"

# A plane no trajectory crosses: the empty picture's warning, exit 0.
"$render" --type section --section z=1000 -o none.png 2>err.txt ||
    fail "a section nothing crosses did not succeed"
grep -q "warning: no drawn step falls inside the picture" err.txt ||
    fail "no warning for an empty section: $(cat err.txt)"

finish "map checks passed"
