#!/usr/bin/env bash
# Pictures without a background (--bg none) from quivvel-render as a process: the RGBA PNG
# decoded by Pillow and by a decoder of zlib and struct alone, its alpha against the opaque
# pictures of the same settings, the same bytes on any number of threads and through --from.
# Usage: transparent_test.sh path/to/quivvel-render
set -uo pipefail

# shellcheck source=cli_lib.sh
source "$(dirname "$0")/cli_lib.sh"
require_numpy

# --- bad input: the option named, exit 2, nothing written ------------------------------------

only_png="--bg: none (no background) is written only as a PNG (-o NAME.png), not a BMP, SVG or video"
expect_refusal "$only_png" --bg none -o x.bmp
expect_refusal "$only_png" --bg none -o -
expect_refusal "$only_png" --bg none --type line -o x.svg
expect_refusal "$only_png" --bg none --type density --frames 2 -o x.mp4
expect_refusal "$only_png" --bg none --frames 2 -o x.gif
expect_refusal "--bg: 'None' is not a colour (#RRGGBB)" --bg None -o x.png
expect_refusal "--bg: 'transparent' is not a colour (#RRGGBB)" --bg transparent -o x.png

# --- the pixels, decoded without the program ---------------------------------------------------

small=(--size 200x150 --count 200000 --scale 0.45)
"$render" "${small[@]}" --bg none --fg '#FF8000' -o dots.png || fail "dots render failed"
"$render" "${small[@]}" --fg '#FF8000' -o dots.bmp || fail "opaque dots render failed"
"$render" "${small[@]}" --bg none --type line --thickness 3 -o line.png || fail "line failed"
"$render" "${small[@]}" --bg '#FFFFFF' --fg '#000000' --type line --thickness 3 -o line.bmp ||
    fail "opaque line failed"
for depth in 8 16; do
    for glow in none 6,2; do
        look=(--type density --depth "$depth" --glow "$glow" --fg '#40C0FF')
        "$render" "${small[@]}" "${look[@]}" --bg none -o "d$depth-$glow.png" ||
            fail "density $depth $glow failed"
        "$render" "${small[@]}" "${look[@]}" -o "o$depth-$glow.png" ||
            fail "opaque density $depth $glow failed"
        "$render" "${small[@]}" "${look[@]}" --gradient grey -o "g$depth-$glow.png" ||
            fail "grey density $depth $glow failed"
    done
done

"$python3" - <<'PY' || fail "the transparent pictures are not what the opaque ones say"
import struct
import zlib

import numpy as np
from PIL import Image


def decode(path):
    """An RGB or RGBA PNG of 8 or 16 bits, its chunks' CRCs checked, as (h, w, channels)."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, idat, chunks = 8, b"", []
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        (crc,) = struct.unpack(">I", data[at + 8 + length:at + 12 + length])
        assert crc == zlib.crc32(kind + body), (path, kind)
        chunks.append(kind)
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    assert chunks[0] == b"IHDR" and chunks[-1] == b"IEND", chunks
    channels = {2: 3, 6: 4}[colour]
    step = channels * depth // 8
    raw = zlib.decompress(idat)
    assert len(raw) == height * (1 + width * step)
    rows, above = [], bytearray(width * step)
    for y in range(height):
        line = raw[y * (1 + width * step):(y + 1) * (1 + width * step)]
        kind, row = line[0], bytearray(line[1:])
        for x in range(len(row)):
            a = row[x - step] if x >= step else 0
            b, c = above[x], above[x - step] if x >= step else 0
            p = a + b - c
            predict = [0, a, b, (a + b) // 2,
                       a if abs(p - a) <= abs(p - b) and abs(p - a) <= abs(p - c)
                       else b if abs(p - b) <= abs(p - c) else c][kind]
            row[x] = (row[x] + predict) & 0xFF
        rows.append(bytes(row))
        above = row
    samples = np.frombuffer(b"".join(rows), np.uint8)
    if depth == 16:
        samples = samples.view(">u2").astype(np.uint16)
    return colour, depth, samples.reshape(height, width, channels)


def bmp(path):
    raw = open(path, "rb").read()
    offset = int.from_bytes(raw[10:14], "little")
    h, w = int.from_bytes(raw[22:26], "little"), int.from_bytes(raw[18:22], "little")
    return np.frombuffer(raw, np.uint8, offset=offset).reshape(h, w, 4)[::-1, :, 2::-1]


# Dots: the foreground at full alpha where drawn, nothing at all elsewhere.
colour, depth, dots = decode("dots.png")
assert (colour, depth) == (6, 8)
assert np.array_equal(dots, np.asarray(Image.open("dots.png")))
drawn = bmp("dots.bmp").any(axis=2)
assert 1000 < drawn.sum() < drawn.size
assert np.array_equal(dots[..., 3], np.where(drawn, 255, 0))
assert (dots[drawn][:, :3] == [0xFF, 0x80, 0x00]).all() and not dots[~drawn].any()

# A line: the drawn pixels are those the opaque black-on-white line drew.
_, _, line = decode("line.png")
drawn = ~bmp("line.bmp").all(axis=2)
assert np.array_equal(line[..., 3], np.where(drawn, 255, 0))
assert (line[drawn][:, :3] == 255).all() and not line[~drawn].any()

# Density: the colours are the opaque picture's over black (the gradient black to --fg), and
# the alpha the level: the grey gradient's picture, glowed the same.
for depth in (8, 16):
    for glow in ("none", "6,2"):
        colour, got, rgba = decode(f"d{depth}-{glow}.png")
        assert (colour, got) == (6, depth)
        _, _, opaque = decode(f"o{depth}-{glow}.png")
        _, _, grey = decode(f"g{depth}-{glow}.png")
        assert np.array_equal(rgba[..., :3], opaque)
        assert np.array_equal(rgba[..., 3], grey[..., 0])
        top = 2 ** depth - 1
        assert rgba[..., 3].max() == top and (rgba[..., 3] == 0).sum() > 1000
        if glow == "none":
            assert np.array_equal(rgba[..., 3] == 0, ~opaque.any(axis=2))
        else:
            assert (rgba[..., 3] > 0).sum() > (decode(f"d{depth}-none.png")[2][..., 3] > 0).sum()
PY

# --- the same bytes on any number of threads, and drawn again from the picture ----------------

for args in "--type density --trajectories 5 --glow 3" "--type density --depth 16 --aa 2" \
    "--type line"; do
    # shellcheck disable=SC2086
    "$render" "${small[@]}" $args --bg none -j1 -o one.png || fail "$args -j1 failed"
    # shellcheck disable=SC2086
    "$render" "${small[@]}" $args --bg none -j2 -o two.png || fail "$args -j2 failed"
    cmp -s one.png two.png || fail "$args: -j1 and -j2 differ"
    "$render" --from one.png -o again.png || fail "$args: --from failed"
    cmp -s one.png again.png || fail "$args: --from did not draw the same bytes"
    grep -aq "bg.none" one.png || fail "$args: the picture does not record --bg none"
done
# A colour given after --from gives the background back.
"$render" --from one.png --bg '#000000' -o opaque.png || fail "--from with --bg failed"
"$python3" -c 'import sys; sys.exit(open("opaque.png", "rb").read()[25] != 2)' ||
    fail "--bg after --from is not an RGB picture"

# Each frame of an animation is a PNG of its own, without a background too.
"$render" --bg none --type density --frames 2 --sweep gamma=0.5:1 --size 100x80 --count 50000 \
    -o f.png || fail "the frames failed"
for frame in f-00001.png f-00002.png; do
    "$python3" -c 'import sys; sys.exit(open(sys.argv[1], "rb").read()[25] != 6)' "$frame" ||
        fail "$frame is not an RGBA picture"
done

# A picture that shows nothing is told whatever the colours: the undrawn pixels are 0.
for colours in "--bg #102030 --bg none" "--bg none --fg #000000"; do
    # shellcheck disable=SC2086
    "$render" $colours --offset-left 1000000 --count 2000 -o empty.png 2>stderr ||
        fail "$colours: the empty picture failed"
    grep -q "warning: no drawn step falls inside the picture" stderr ||
        fail "$colours: no warning of an empty picture"
done

finish "transparent pictures passed"
