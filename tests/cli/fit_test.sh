#!/usr/bin/env bash
# --fit from quivvel-render as a process: a fitted picture drawn again by --from without fitting,
# one frame for a whole animation so that split runs match, and the refusals and the failure.
# Usage: fit_test.sh path/to/quivvel-render
set -uo pipefail
# shellcheck source=cli_lib.sh
source "$(dirname "$0")/cli_lib.sh"

# --- the picture records what was chosen, and --from draws it again byte for byte -------------

"$render" --type density --count 300000 --view 35,-65 --fit=0.1 -o fitted.png 2>stderr ||
    fail "fitted.png: $(cat stderr)"
"$render" --from fitted.png -o again.png 2>stderr || fail "again.png: $(cat stderr)"
cmp -s fitted.png again.png || fail "--from fitted.png did not draw the same picture"
"$render" --from fitted.png --fit=0.1 -o refit.png 2>stderr || fail "refit.png: $(cat stderr)"
cmp -s fitted.png refit.png || fail "fitting a fitted picture again moved it"

# --- an animation is fitted once, over all its frames -------------------------------------------

turn=(--frames 6 --size 96x64 --count 20000 --sweep yaw=0:150 --fit)
mkdir whole part
(cd whole && "$render" "${turn[@]}" -o turn.png 2>../stderr) || fail "whole: $(cat stderr)"
(cd part && "$render" "${turn[@]}" --frame-range 4:6 -o turn.png 2>../stderr) ||
    fail "part: $(cat stderr)"
for frame in 4 5 6; do
    cmp -s "whole/turn-0000$frame.png" "part/turn-0000$frame.png" ||
        fail "frame $frame of a split run differs from the whole run's"
done
scales=$(for f in whole/*.png; do "$python3" -c '
import sys
from PIL import Image
print(Image.open(sys.argv[1]).info["Quivvel:scale"])' "$f"; done | sort -u)
[ "$(echo "$scales" | wc -l)" = 1 ] || fail "the frames have different scales: $scales"

# --- refusals: exit 2, nothing written ------------------------------------------------------------

expect_refusal "--fit: it chooses --scale, --offset-left and --offset-top itself; give --fit or --scale, not both" \
    --fit --scale 2 -o x.png
expect_refusal "--fit: it chooses --scale, --offset-left and --offset-top itself; give --fit or --offset-top, not both" \
    --offset-top 5 --fit -o x.png
expect_refusal "--fit: the frame is fitted once for the whole animation; it cannot be fitted while --sweep scale moves it" \
    --fit --frames 3 --sweep scale=1:2 -o x.png
for margin in 0.5 -0.01 1 abc 0,1; do
    expect_refusal "--fit: '$margin' is not a margin from 0 to below 0.5 (a fraction of the smaller side, with '.' as the decimal point)" \
        "--fit=$margin" -o x.png
done

# --- a step that fails within the look ends the run as a render's failure does ----------------

rm -rf run && mkdir run
(cd run && "$render" -a 1000 --fit -o x.png 2>../stderr)
code=$?
[ "$code" -eq 1 ] || fail "a failing fit exited $code, not 1"
[ "$(cat stderr)" = "quivvel-render: --fit: step 15: Floating point overflow" ] ||
    fail "a failing fit said '$(cat stderr)'"
[ -z "$(ls run)" ] || fail "a failing fit wrote $(ls run)"

finish "--fit: framed, reproduced, split and refused as expected"
