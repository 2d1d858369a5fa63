"""What every test of the module shares: quivvel-render run in a fresh folder."""
import os
import pathlib
import subprocess
import zlib

import numpy as np
import pytest


def option(keyword):
    """The command line's option of a keyword: a -> -a, offset_top -> --offset-top."""
    name = keyword.replace("_", "-")
    return "-" + name if len(name) == 1 else "--" + name


def arguments(settings):
    """quivvel-render's arguments for keyword settings given as texts."""
    args = []
    for keyword, text in settings.items():
        args += ["--jobs" if keyword == "threads" else option(keyword), str(text)]
    return args


class Cli:
    def __init__(self, folder):
        self.folder = pathlib.Path(folder)

    def run(self, *args):
        return subprocess.run([os.environ["QUIVVEL_RENDER"], *map(str, args)], cwd=self.folder,
                              capture_output=True, text=True, check=False)

    def write(self, *args):
        """Runs a command line that must succeed."""
        done = self.run(*args)
        assert done.returncode == 0, done.stderr
        return done

    def refusal(self, *args, status=2):
        """The message of a command line that fails with that status, without the program's
        name."""
        done = self.run(*args)
        assert done.returncode == status, done.stderr
        first = done.stderr.splitlines()[0]
        assert first.startswith("quivvel-render: ")
        return first[len("quivvel-render: "):]

    def path(self, name):
        return self.folder / name


@pytest.fixture
def cli(tmp_path):
    return Cli(tmp_path)


def png_pixels(path):
    """The pixels of an RGB or RGBA PNG of 8 or 16 bits as (height, width, 3 or 4), decoded
    here so that a 16-bit picture keeps its samples (Pillow brings them down to 8 bits)."""
    data = pathlib.Path(path).read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, idat = 8, b""
    while at < len(data):
        length = int.from_bytes(data[at:at + 4], "big")
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height = int.from_bytes(body[0:4], "big"), int.from_bytes(body[4:8], "big")
            depth, colour = body[8], body[9]
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    assert colour in (2, 6), "an RGB or RGBA picture"
    channels = 3 if colour == 2 else 4
    step = channels * depth // 8
    raw = np.frombuffer(zlib.decompress(idat), np.uint8).reshape(height, 1 + width * step)
    rows = np.zeros((height, width * step), np.int32)
    for y in range(height):
        kind, line = raw[y, 0], raw[y, 1:].astype(np.int32)
        above = rows[y - 1] if y else np.zeros_like(line)
        rows[y] = unfilter(kind, line, above, step)
    samples = rows.astype(np.uint8)
    if depth == 16:
        pairs = samples.reshape(height, width * channels, 2).astype(np.uint16)
        return (pairs[:, :, 0] << 8 | pairs[:, :, 1]).reshape(height, width, channels)
    return samples.reshape(height, width, channels)


def unfilter(kind, line, above, step):
    if kind == 0:
        return line
    if kind == 2:
        return (line + above) & 0xFF
    out = np.zeros_like(line)
    for x in range(len(line)):
        left = out[x - step] if x >= step else 0
        corner = above[x - step] if x >= step else 0
        if kind == 1:
            predicted = left
        elif kind == 3:
            predicted = (left + above[x]) // 2
        else:
            p = left + above[x] - corner
            pa, pb, pc = abs(p - left), abs(p - above[x]), abs(p - corner)
            predicted = left if pa <= pb and pa <= pc else above[x] if pb <= pc else corner
        out[x] = (line[x] + predicted) & 0xFF
    return out
