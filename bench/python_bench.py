#!/usr/bin/python3
"""The Python module against quivvel-render and against the recipe a NumPy user would write.

Usage: bench/python_bench.py BUILD_FOLDER [COUNT]   (COUNT of the counts runs, default 10^8)

Prints, from one run, the best of several timings of each:
  - quivvel.counts(count=COUNT) against quivvel-render --type density --counts (the ratio
    should stay at most 1.05);
  - quivvel.points(count=COUNT/10) against quivvel-render --points to a .npy file;
  - a Numba-compiled loop of plain doubles counting into a NumPy array, and the same loop
    writing points that numpy.histogram2d counts, with how many pixels their counts differ
    from the exact ones.
"""
import os
import pathlib
import resource
import subprocess
import sys
import tempfile
import time

import numpy as np

build = pathlib.Path(sys.argv[1]).resolve()
sys.path.insert(0, str(build / "python"))
import quivvel  # noqa: E402

COUNT = int(sys.argv[2]) if len(sys.argv) > 2 else 10**8
POINTS = COUNT // 10
RENDER = build / "cli" / "quivvel-render"
WIDTH, HEIGHT, SCALE, TRANSIENT = 640, 480, 10.0, 101
ROUNDS = 3


class Timing:
    """The best wall-clock time of several runs, and the best processor time (this process's
    threads and the finished child processes'), which a machine shared with other work
    disturbs less."""

    def __init__(self, wall, cpu):
        self.wall, self.cpu = wall, cpu

    def __truediv__(self, other):
        return f"ratio {self.wall / other.wall:.3f} (processor time {self.cpu / other.cpu:.3f})"

    def __format__(self, how):
        return f"{self.wall:.3f} s ({self.cpu:.3f} s processor)"


def cpu_seconds():
    children = resource.getrusage(resource.RUSAGE_CHILDREN)
    return time.process_time() + children.ru_utime + children.ru_stime


def best(run, rounds=ROUNDS):
    walls, cpus = [], []
    for _ in range(rounds):
        start, cpu = time.perf_counter(), cpu_seconds()
        run()
        walls.append(time.perf_counter() - start)
        cpus.append(cpu_seconds() - cpu)
    return Timing(min(walls), min(cpus))


def command(*args):
    subprocess.run([str(RENDER), *map(str, args)], check=True, stderr=subprocess.DEVNULL)


def numba_recipes():
    import numba

    @numba.njit(cache=False)
    def count_loop(n, a, b, c, dt):
        counts = np.zeros((HEIGHT, WIDTH), np.uint32)
        x, y, z = 0.1, 0.0, 0.0
        for i in range(n):
            x, y, z = (x + a * (y - x) * dt, y + (x * (b - z) - y) * dt, z + (x * y - c * z) * dt)
            if i >= TRANSIENT - 1:
                px = WIDTH // 2 + int(x * SCALE)
                py = HEIGHT // 2 + int(y * SCALE)
                if 0 <= px < WIDTH and 0 <= py < HEIGHT:
                    counts[py, px] += 1
        return counts

    @numba.njit(cache=False)
    def points_loop(n, a, b, c, dt):
        points = np.empty((n, 3))
        x, y, z = 0.1, 0.0, 0.0
        for i in range(n):
            x, y, z = (x + a * (y - x) * dt, y + (x * (b - z) - y) * dt, z + (x * y - c * z) * dt)
            points[i, 0], points[i, 1], points[i, 2] = x, y, z
        return points

    def histogram(points):
        # The pixel of a point is its coordinate times the scale truncated toward zero.
        drawn = points[TRANSIENT - 1:]
        px = WIDTH // 2 + np.trunc(drawn[:, 0] * SCALE)
        py = HEIGHT // 2 + np.trunc(drawn[:, 1] * SCALE)
        counts, _, _ = np.histogram2d(py, px, bins=(HEIGHT, WIDTH),
                                      range=((0, HEIGHT), (0, WIDTH)))
        return counts.astype(np.uint32)

    args = (10.0, 28.0, 8.0 / 3.0, 0.008)
    count_loop(1000, *args), points_loop(1000, *args)  # compiled before the timing
    return (lambda n: count_loop(n, *args)), (lambda n: histogram(points_loop(n, *args)))


def main():
    print(f"quivvel {quivvel.__version__}, {os.cpu_count()} cores, best of {ROUNDS}")
    with tempfile.TemporaryDirectory() as folder:
        out = pathlib.Path(folder)
        module = best(lambda: quivvel.counts(count=COUNT))
        cli = best(lambda: command("--type", "density", "--count", COUNT, "--counts",
                                   out / "c.npy", "-o", out / "c.png"))
        print(f"counts of {COUNT:.0e} steps: quivvel.counts {module}, "
              f"quivvel-render --counts {cli}, {module / cli}")
        module = best(lambda: quivvel.points(count=POINTS))
        cli = best(lambda: command("--count", POINTS, "--points", out / "p.npy",
                                   "-o", out / "p.png"))
        print(f"points of {POINTS:.0e} steps: quivvel.points {module}, "
              f"quivvel-render --points .npy {cli}, {module / cli}")
    try:
        compiled, histogram = numba_recipes()
    except ImportError:
        print("numba is missing (python3-numba): no comparison with the recipe")
        return
    exact = quivvel.counts(count=COUNT)
    loop = best(lambda: compiled(COUNT))
    differing = np.count_nonzero(compiled(COUNT) != exact)
    print(f"Numba loop of doubles counting {COUNT:.0e} steps: {loop}; "
          f"{differing} of {exact.size} pixels differ from the exact counts")
    exact = quivvel.counts(count=POINTS)
    recipe = best(lambda: histogram(POINTS))
    differing = np.count_nonzero(histogram(POINTS) != exact)
    module = best(lambda: quivvel.counts(count=POINTS))
    print(f"Numba points + numpy.histogram2d of {POINTS:.0e} steps: {recipe} "
          f"(quivvel.counts {module}); {differing} pixels differ from the exact counts")


main()
