#!/usr/bin/env python3
"""The SVG pictures as outside programs see them: xmllint parses each one, rsvg-convert draws
it at the picture's size, and the drawing is compared with the raster picture of the same
render.

Dots are pixel-aligned squares and must come out identical. Lines are drawn anti-aliased
along the same centre lines as the raster's lines; a pixel counts as lit when it is nearer
the foreground colour than the background. The two pictures may then differ only along the
edges of the strokes: every differing pixel has a lit and an unlit raster pixel among itself
and its eight neighbours, and the differing pixels are a bounded share of the lit ones.

Figures measured when the bounds were set (rsvg-convert 2.54, Debian 12), differing pixels
against the raster's lit pixels: a thin line of 20000 steps 10.8 %, widths 5 and 6 0.16 % and
0.10 %, width 3 mostly outside the picture 0.35 %, a thin line whose positions wrap around the
32-bit range before its render fails 3.9 %; no differing pixel away from a stroke edge, and
dots identical.

Usage: export_svg_check.py EXPORT_SAMPLE OUTPUT_FOLDER
"""
import json
import os
import shutil
import subprocess
import sys

import numpy as np
from PIL import Image

# name, settings, largest share of differing pixels among the raster's lit ones
LINE_CASES = [
    ("thin", ["count=20000"], 0.13),
    ("odd-width", ["count=20000", "thickness=5"], 0.005),
    ("even-width", ["count=20000", "thickness=6"], 0.005),
    ("mostly-outside", ["count=20000", "thickness=3", "scale=40", "offset-left=-300",
                        "offset-top=200"], 0.01),
    ("wrapping-and-failing", ["count=100000", "c=-0.1", "width=320", "height=240"], 0.06),
]
DOTS_CASES = [
    ("dots", ["count=50000", "type=dots"]),
    ("dots-outside", ["count=50000", "type=dots", "scale=31", "offset-left=-200",
                      "plane=xz"]),
]


def run(command):
    completed = subprocess.run(command, capture_output=True, text=True)
    if completed.returncode != 0:
        sys.exit(f"{' '.join(command)} failed ({completed.returncode}):\n"
                 f"{completed.stdout}{completed.stderr}")
    return completed.stdout


def rgb(path):
    return np.asarray(Image.open(path).convert("RGB"), dtype=np.int32)


def svg_size(path):
    with open(path, encoding="utf-8") as svg:
        head = svg.read(400)
    width = int(head.split(' width="')[1].split('"')[0])
    height = int(head.split(' height="')[1].split('"')[0])
    return width, height


def draw(sample, prefix, settings):
    report = json.loads(run([sample, prefix] + settings))
    svg = prefix + ".svg"
    run(["xmllint", "--noout", svg])
    width, height = svg_size(svg)
    run(["rsvg-convert", "-w", str(width), "-h", str(height), svg, "-o", prefix + ".rsvg.png"])
    raster = rgb(prefix + ".png")
    drawn = rgb(prefix + ".rsvg.png")
    if raster.shape != drawn.shape:
        sys.exit(f"{prefix}: rsvg drew {drawn.shape}, the raster is {raster.shape}")
    return report, raster, drawn


def neighbourhood_any(mask):
    """Whether the pixel or any of its eight neighbours is set."""
    padded = np.pad(mask, 1)
    height, width = mask.shape
    result = np.zeros_like(mask)
    for dy in range(3):
        for dx in range(3):
            result |= padded[dy:dy + height, dx:dx + width]
    return result


def check_line(sample, folder, name, settings, bound):
    prefix = os.path.join(folder, name)
    report, raster, drawn = draw(sample, prefix, settings)
    foreground = np.array([255, 255, 255])
    background = np.array([0, 0, 0])
    lit_raster = np.all(raster == foreground, axis=2)
    if not np.all(lit_raster | np.all(raster == background, axis=2)):
        sys.exit(f"{name}: the raster holds colours other than the two")
    to_fg = np.abs(drawn - foreground).sum(axis=2)
    to_bg = np.abs(drawn - background).sum(axis=2)
    lit_svg = to_fg < to_bg
    differing = lit_svg != lit_raster
    on_edge = neighbourhood_any(lit_raster) & neighbourhood_any(~lit_raster)
    stray = differing & ~on_edge
    count, lit = int(differing.sum()), int(lit_raster.sum())
    share = count / max(lit, 1)
    print(f"{name}: {report['stepsRun']} steps ({report['status']}), {lit} lit raster pixels, "
          f"{int(lit_svg.sum())} lit SVG pixels, {count} differ ({share:.2%}), "
          f"{os.path.getsize(prefix + '.svg')} bytes of SVG")
    failures = []
    if lit == 0:
        failures.append("nothing drawn")
    if stray.any():
        ys, xs = np.nonzero(stray)
        failures.append(f"{len(xs)} differing pixels away from any stroke edge, "
                        f"first at ({xs[0]}, {ys[0]})")
    if share > bound:
        failures.append(f"{share:.2%} of the lit pixels differ, more than {bound:.1%}")
    return [f"{name}: {failure}" for failure in failures]


def check_dots(sample, folder, name, settings):
    prefix = os.path.join(folder, name)
    report, raster, drawn = draw(sample, prefix, settings)
    differing = np.any(raster != drawn, axis=2)
    lit = int(np.all(raster == 255, axis=2).sum())
    print(f"{name}: {report['stepsRun']} steps, {lit} lit pixels, "
          f"{int(differing.sum())} differ")
    if lit == 0:
        return [f"{name}: nothing drawn"]
    if differing.any():
        ys, xs = np.nonzero(differing)
        return [f"{name}: {len(xs)} pixels differ, first at ({xs[0]}, {ys[0]}): "
                f"raster {raster[ys[0], xs[0]]}, SVG {drawn[ys[0], xs[0]]}"]
    return []


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sample, folder = sys.argv[1], sys.argv[2]
    for tool in ("xmllint", "rsvg-convert"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is missing (scripts/install-deps.sh test installs it)")
    os.makedirs(folder, exist_ok=True)
    failures = []
    for name, settings, bound in LINE_CASES:
        failures += check_line(sample, folder, name, settings, bound)
    for name, settings in DOTS_CASES:
        failures += check_dots(sample, folder, name, settings)
    if failures:
        sys.exit("\n".join(failures))


if __name__ == "__main__":
    main()
