#!/usr/bin/env bash
# A large PNG from quivvel-render, compressed in bands on several threads, read by programs that
# share no code with its writer: pngcheck checks every chunk, CRC and the zlib stream, Pillow
# decodes the pixels, which must be those of the BMP of the same render.
# Usage: png_cli_check.sh path/to/quivvel-render
set -uo pipefail
# shellcheck source=../support/require_tools.sh
source "$(dirname "$0")/../support/require_tools.sh"
require_tools pngcheck pngcheck || exit 1

render=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# Debian's Python, which python3-pil installs Pillow for: a python3 found earlier on PATH (pyenv,
# a virtual environment) may not see it.
python=/usr/bin/python3
"$python" -c 'import PIL' 2>/dev/null || { echo "FAIL: Pillow (python3-pil) is not installed" >&2; exit 1; }

# Colours whose channels all differ, so that swapped channels show in the comparison.
settings=(--size 3000x2000 --count 1000000 --type line --fg '#FFC040' --bg '#102030')
"$render" "${settings[@]}" -o picture.png || { echo "FAIL: writing the PNG" >&2; exit 1; }
"$render" "${settings[@]}" -o picture.bmp || { echo "FAIL: writing the BMP" >&2; exit 1; }

pngcheck -q picture.png || { echo "FAIL: pngcheck rejects the PNG" >&2; exit 1; }

"$python" - picture.png picture.bmp <<'PYTHON'
import hashlib
import sys

from PIL import Image

png_name, bmp_name = sys.argv[1], sys.argv[2]
failures = []
with Image.open(png_name) as png, Image.open(bmp_name) as bmp:
    if png.size != (3000, 2000):
        failures.append(f"Pillow reads the PNG as {png.size}, not (3000, 2000)")
    if png.mode != "RGB":
        failures.append(f"Pillow reads the PNG as mode {png.mode}, not RGB")
    png_sum = hashlib.sha256(png.convert("RGB").tobytes()).hexdigest()
    bmp_sum = hashlib.sha256(bmp.convert("RGB").tobytes()).hexdigest()
    if png_sum != bmp_sum:
        failures.append(f"the PNG's pixels ({png_sum}) are not the BMP's ({bmp_sum})")
    if png.text.get("Quivvel:count") != "1000000":
        failures.append(f"Pillow reads the recorded count as {png.text.get('Quivvel:count')!r}")
for failure in failures:
    print("FAIL:", failure, file=sys.stderr)
sys.exit(1 if failures else 0)
PYTHON
