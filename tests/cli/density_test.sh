#!/usr/bin/env bash
# Density pictures and viewpoints from quivvel-render as a process, with the files read back by
# the programs people read them with: NumPy for the counts, the PNG's own header for its depth.
# Usage: density_test.sh path/to/quivvel-render
set -uo pipefail

# shellcheck source=cli_lib.sh
source "$(dirname "$0")/cli_lib.sh"
require_numpy

# --- bad input: the option named, exit 2, nothing written ------------------------------------

expect_refusal "--gradient: 'plasma' is neither a known gradient (viridis, magma, inferno, fire, grey) nor a list of #RRGGBB:POSITION stops" \
    --type density --gradient plasma -o x.png
expect_refusal "--aa: '9' is not a whole number from 1 to 8" --type density --aa 9 -o x.png
expect_refusal "--aa: '0' is not a whole number from 1 to 8" --type density --aa 0 -o x.png
expect_refusal "--gamma: '0' is not a number above 0 (with '.' as the decimal point)" \
    --type density --gamma 0 -o x.png
expect_refusal "--gamma: '-1' is not a number above 0 (with '.' as the decimal point)" \
    --type density --gamma -1 -o x.png
expect_refusal "--exposure: '1,5' is not a number above 0 (with '.' as the decimal point)" \
    --type density --exposure 1,5 -o x.png
expect_refusal "--view: '30,abc' is not a view (YAW,PITCH or YAW,PITCH,ROLL in degrees, '.' as the decimal point, or none)" \
    --view 30,abc -o x.png
expect_refusal "--view: '30' is not a view (YAW,PITCH or YAW,PITCH,ROLL in degrees, '.' as the decimal point, or none)" \
    --view 30 -o x.png
expect_refusal "--view: a view replaces the plane; give --view or --plane, not both" \
    --plane z-y --view 30,20 -o x.png
expect_refusal "--view: a view replaces the plane; give --view or --plane, not both" \
    --view 30,20 --plane z-y -o x.png
expect_refusal "--counts: only a density image (--type density) has counts" --counts c.npy -o x.png
expect_refusal "--counts: 'c.txt' is not a .npy file" --type density --counts c.txt -o x.png
expect_refusal "--depth: 16 bits per channel are written only for a PNG of a density image (--type density -o NAME.png)" \
    --depth 16 -o x.png
expect_refusal "--depth: 16 bits per channel are written only for a PNG of a density image (--type density -o NAME.png)" \
    --type density --depth 16 -o x.bmp
expect_refusal "--max-memory: the counters of a 640x480 image need 1.2 MiB, more than the limit of 1.0 MiB; choose a smaller --size or raise --max-memory" \
    --type density --max-memory 1M -o x.png
expect_refusal "--max-memory: the counters of a 1000000x1000000 image need 3.6 TiB, more than the limit of 4.0 GiB; choose a smaller --size or raise --max-memory" \
    --type density --size 1000000x1000000 -o x.png
expect_refusal "--max-memory: 'lots' is not a number of bytes (such as 4G, 512M or 65536)" \
    --max-memory lots -o x.png

# --- the counts are the dots render's steps, pixel for pixel ---------------------------------

"$render" --count 200000 --size 320x240 --scale 0.4 -o dots.bmp || fail "dots render failed"
"$render" --type density --count 200000 --size 320x240 --scale 0.4 --counts counts.npy \
    -o density.png || fail "density render failed"
"$python3" - <<'PY' || fail "the counts do not match the dots render"
import numpy as np
counts = np.load("counts.npy")
assert counts.dtype == np.dtype("<u4"), counts.dtype
assert counts.shape == (240, 320), counts.shape
assert counts.flags.c_contiguous
# Every drawn step lands inside at this scale: all of them are counted once.
assert int(counts.sum()) == 200000 - 101, counts.sum()
raw = open("dots.bmp", "rb").read()
offset = int.from_bytes(raw[10:14], "little")
pixels = np.frombuffer(raw, dtype=np.uint8, offset=offset).reshape(240, 320, 4)[::-1, :, :3]
lit = pixels.any(axis=2)
assert (lit == (counts > 0)).all(), np.argwhere(lit != (counts > 0))[:5]
PY

# Anti-aliasing keeps the framing and every count.
"$render" --type density --count 200000 --size 320x240 --scale 0.4 --aa 3 --counts fine.npy \
    -o fine.png || fail "anti-aliased render failed"
"$python3" - <<'PY' || fail "anti-aliasing changed the total or the framing"
import numpy as np
plain, fine = np.load("counts.npy"), np.load("fine.npy")
assert plain.sum() == fine.sum(), (plain.sum(), fine.sum())
def box(c):
    ys, xs = np.nonzero(c)
    return np.array([xs.min(), ys.min(), xs.max(), ys.max()])
assert (abs(box(plain) - box(fine)) <= 1).all(), (box(plain), box(fine))
PY

# --- several trajectories: the same counts on any number of threads ------------------------

expect_refusal "--trajectories: '0' is not a whole number of 1 or more" \
    --type density --trajectories 0 -o x.png
expect_refusal "--trajectories: several trajectories make a density image only (--type density)" \
    --trajectories 4 -o x.png
expect_refusal "-j: '0' is not a number of threads (1 to 4096)" -j 0 -o x.png
"$render" --type density --count 300000 --scale 0.8 --trajectories 20 -j 1 --counts one.npy -o one.png &&
    "$render" --type density --count 300000 --scale 0.8 --trajectories 20 -j 3 --counts three.npy \
        -o three.png || fail "renders of several trajectories failed"
cmp -s one.npy three.npy && cmp -s one.png three.png ||
    fail "the counts of 20 trajectories depend on the number of threads"
"$python3" -c 'import numpy as np; assert np.load("one.npy").sum() == 300000 - 20 * 101' ||
    fail "20 trajectories did not draw Count less 20 transients"
rm -rf run && mkdir run
(cd run && "$render" --type density -a 0.5 -b 1e5 --count 100000 --trajectories 9 -j 2 \
    -o f.png 2>../stderr)
[ $? -eq 1 ] || fail "a failing trajectory did not exit 1"
[ "$(cat stderr)" = "quivvel-render: trajectory 1: step 14: Invalid floating point operation" ] ||
    fail "a failing trajectory said '$(cat stderr)'"
[ -z "$(ls run)" ] || fail "a failing trajectory left $(ls run)"

# --- 16-bit pictures and --from --------------------------------------------------------------

"$render" --type density --count 100000 --size 200x150 --scale 0.5 --view 30,-20 \
    --gradient magma --gamma 1.5 --depth 16 -o deep.png || fail "16-bit render failed"
"$python3" - <<'PY' || fail "deep.png is not a 16-bit RGB PNG"
raw = open("deep.png", "rb").read()
assert raw[:8] == b"\x89PNG\r\n\x1a\n"
assert raw[12:16] == b"IHDR"
width, height = int.from_bytes(raw[16:20], "big"), int.from_bytes(raw[20:24], "big")
assert (width, height, raw[24], raw[25]) == (200, 150, 16, 2), (width, height, raw[24], raw[25])
PY
"$render" --from deep.png -o again.png || fail "--from of a density picture failed"
cmp -s deep.png again.png || fail "--from did not reproduce the 16-bit density picture"

# The new numbers take "." whatever the locale; the fields keep the locale's separator.
if locale -a 2>/dev/null | grep -qi '^de_DE.utf8$'; then
    LC_ALL=de_DE.UTF-8 "$render" --type density --count 20000 --scale 0,5 --gamma 1.5 \
        --view 10.5,0 -o locale.png || fail "a comma locale refused '.' in --gamma or --view"
else
    fail "de_DE.UTF-8 is not generated (package locales; scripts/install-deps.sh test)"
fi

finish "density checks passed"
