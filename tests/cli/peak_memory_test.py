#!/usr/bin/python3
"""quivvel-render's peak resident memory under --max-memory: within the limit plus the
documented constant of memory it does not count (kUncountedBytes in run/memory_budget.h), for
runs whose buffers come close to the limit. The peak is the kernel's high-water mark of the
process (VmHWM in /proc/PID/status), read while it runs and, for its very end, from wait4.
Usage: peak_memory_test.py path/to/quivvel-render
"""

import os
import subprocess
import sys
import tempfile
import time

RENDER = os.path.realpath(sys.argv[1])
UNCOUNTED = 64 << 20
LIMIT = 100 << 20

CASES = [
    ("density with counts and several trajectories",
     ["--type", "density", "--size", "2000x2000", "--counts", "c.npy", "--trajectories", "16",
      "-j", "2", "--count", "3000000", "-o", "d.png"]),
    ("trajectories past the count",
     ["--type", "density", "--trajectories", "100000000", "--count", "100", "-o", "t.png"]),
    ("a large dots picture", ["--size", "4000x4000", "--count", "3000000", "-o", "dots.png"]),
    ("a large lines picture",
     ["--type", "line", "--size", "4000x4000", "--count", "300000", "-o", "line.bmp"]),
    ("a 16-bit density picture",
     ["--type", "density", "--depth", "16", "--size", "2000x2000", "--count", "3000000", "-o",
      "deep.png"]),
    ("numbered frames", ["--frames", "4", "-j", "2", "--size", "2000x2000", "--count", "300000",
                         "-o", "f.png"]),
]


def high_water(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) * 1024
    except (FileNotFoundError, ProcessLookupError):
        pass
    return 0


def peak_of(args, folder):
    process = subprocess.Popen([RENDER, "--max-memory", str(LIMIT)] + args, cwd=folder,
                               stderr=subprocess.PIPE)
    seen = 0
    while process.poll() is None:
        seen = max(seen, high_water(process.pid))
        # wait4 reaps the process and gives the high-water mark of its whole life.
        ended, status, usage = os.wait4(process.pid, os.WNOHANG)
        if ended == process.pid:
            process.returncode = os.waitstatus_to_exitcode(status)
            return process.returncode, max(seen, usage.ru_maxrss * 1024), process.stderr.read()
        time.sleep(0.01)
    return process.returncode, seen, process.stderr.read()


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        for name, args in CASES:
            code, peak, err = peak_of(args, folder)
            if code != 0:
                print(f"FAIL: {name}: exit {code}: {err!r}", file=sys.stderr)
                failures += 1
            elif peak == 0:
                print(f"FAIL: {name}: no VmHWM read", file=sys.stderr)
                failures += 1
            elif peak > LIMIT + UNCOUNTED:
                print(f"FAIL: {name}: peak {peak >> 20} MiB, more than the limit of "
                      f"{LIMIT >> 20} MiB and {UNCOUNTED >> 20} MiB uncounted", file=sys.stderr)
                failures += 1
            else:
                print(f"{name}: peak {peak >> 20} MiB")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
