#!/usr/bin/env bash
# The trajectory as data and the path as vectors, from quivvel-render as a process: the files
# read back by NumPy and xmllint, the refusals, and what a failing step leaves.
# Usage: export_test.sh path/to/quivvel-render
set -uo pipefail

# shellcheck source=../support/require_tools.sh
source "$(dirname "$0")/../support/require_tools.sh"
require_tools libxml2-utils xmllint || exit 1
# shellcheck source=cli_lib.sh
source "$(dirname "$0")/cli_lib.sh"
require_numpy

# --- refusals --------------------------------------------------------------------------------

expect_refusal "-o: 'x.stl' is not a .bmp, .png, .svg, .obj or .ply file nor - for standard output" -o x.stl
expect_refusal "--points: 'p.txt' is neither a .csv nor a .npy file" --points p.txt -o x.png
expect_refusal "--every: '0' is not a whole number of 1 or more" --every 0 -o x.obj
expect_refusal "--every: only an .obj or .ply file (-o) is thinned" --every 5 -o x.png
expect_refusal "-o: an SVG file holds dots or a line, not a density image; write a .png" \
    --type density -o x.svg
expect_refusal "--points-pixels: no --points file to add them to" --points-pixels -o x.png

# --- points: CSV and .npy hold the same doubles, bit for bit ---------------------------------

"$render" --count 3000 --points all.csv -o a.png || fail "points as CSV failed"
"$render" --count 3000 --points all.npy --points-pixels -o b.png || fail "points as .npy failed"
"$render" --count 3000 --points drawn.npy --points-from-transient-end -o c.png ||
    fail "drawn points failed"
"$python3" - <<'PY' || fail "the points files disagree"
import numpy as np
text = np.loadtxt("all.csv", delimiter=",", skiprows=1)
full = np.load("all.npy")
drawn = np.load("drawn.npy")
assert open("all.csv").readline() == "x,y,z\n"
assert full.dtype == np.dtype("<f8") and full.shape == (3000, 5), (full.dtype, full.shape)
assert text.shape == (3000, 3)
assert (text.view(np.uint64) == full[:, :3].copy().view(np.uint64)).all()
# Step 0 from (0.1, 0, 0): x = 0.008 * 10 * (0 - 0.1) + 0.1.
assert text[0, 0] == 0.092 and text[0, 2] == 0.0, text[0]
assert drawn.shape == (3000 - 101, 3) and (drawn == full[101:, :3]).all()
# The default window: x-y plane, ten pixels a unit about (320, 240).
assert (full[:, 3] == 320 + np.trunc(full[:, 0] * 10)).all()
PY

# A failing step ends the points there: nothing kept, or with --keep-partial the rows before it.
"$render" -a 0.5 -b 1e5 --count 100000 --points fail.npy -o fail.png 2>/dev/null
[ $? -eq 1 ] || fail "a failing render did not exit 1"
[ ! -e fail.npy ] && [ ! -e fail.png ] || fail "a failing render left files"
"$render" -a 0.5 -b 1e5 --count 100000 --points fail.npy --keep-partial -o fail.png 2>/dev/null
"$python3" -c 'import numpy as np; assert np.load("fail.npy").shape == (14, 3)' ||
    fail "--keep-partial did not keep the 14 rows before the failing step"

# --- SVG: well-formed XML, and --from reads its settings -------------------------------------

"$render" --type line --count 20000 --thickness 3 --fg '#FF8000' -o line.svg || fail "SVG failed"
xmllint --noout line.svg || fail "xmllint refused the SVG"
"$render" --from line.svg -o again.svg && cmp -s line.svg again.svg ||
    fail "--from an SVG did not reproduce it"
"$render" --from line.svg --type dots -o dots.svg && xmllint --noout dots.svg ||
    fail "a dots SVG is not well-formed"

# --- OBJ and PLY: the trajectory, thinned -----------------------------------------------------

"$render" --count 1000 --every 7 -o path.obj || fail "OBJ failed"
vertices=$(grep -c '^v ' path.obj)
# Rows 0, 7, ..., 994 and the last one, 999.
[ "$vertices" -eq 144 ] || fail "path.obj has $vertices vertices, not 144"
"$render" --count 1000 --every 7 -o path.ply || fail "PLY failed"
grep -aq '^element vertex 144$' path.ply || fail "path.ply does not announce 144 vertices"

finish "export checks passed"
