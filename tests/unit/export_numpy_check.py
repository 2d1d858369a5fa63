#!/usr/bin/env python3
"""The exported points and meshes as NumPy and a plain reader see them: numpy.load takes the
.npy file with the shape of the rows written (also after a render that failed part way, whose
header was rewritten at the end), the CSV's texts read back to the same doubles with Python's
own float(), and the OBJ and PLY vertices are those rows thinned, joined in order.

Usage: export_numpy_check.py EXPORT_SAMPLE OUTPUT_FOLDER
"""
import json
import os
import subprocess
import sys

import numpy as np

TRANSIENT = 101

# name, settings
CASES = [
    ("all-steps", ["count=5000", "every=7"]),
    ("drawn-with-pixels", ["count=5000", "rows=drawn", "pixels=1"]),
    ("failing-with-pixels", ["count=100000", "c=-0.1", "pixels=1", "every=10"]),
    ("drawn-of-failing", ["count=100000", "c=-0.1", "rows=drawn", "every=1000"]),
    ("no-plane", ["count=3000", "plane=none", "every=2"]),
    ("transient-only", ["count=50", "rows=drawn"]),
]


def run(command):
    completed = subprocess.run(command, capture_output=True, text=True)
    if completed.returncode != 0:
        sys.exit(f"{' '.join(command)} failed ({completed.returncode}):\n"
                 f"{completed.stdout}{completed.stderr}")
    return completed.stdout


def same_bits(a, b):
    return a.shape == b.shape and np.array_equal(a.view(np.uint64), b.view(np.uint64))


def expected_rows(report, settings):
    if "rows=drawn" in settings:
        return 0 if "plane=none" in settings else max(report["stepsRun"] - TRANSIENT, 0)
    return report["stepsRun"]


def check_npy(path, rows, columns):
    with open(path, "rb") as file:
        version = np.lib.format.read_magic(file)
        shape, fortran, dtype = np.lib.format.read_array_header_1_0(file)
        offset = file.tell()
    array = np.load(path)
    problems = []
    if version != (1, 0) or fortran or dtype != np.dtype("<f8") or offset % 64 != 0:
        problems.append(f"header: version {version}, fortran {fortran}, {dtype}, data at {offset}")
    if shape != (rows, columns) or array.shape != (rows, columns):
        problems.append(f"shape {shape} / {array.shape}, expected {(rows, columns)}")
    if os.path.getsize(path) != offset + rows * columns * 8:
        problems.append(f"{os.path.getsize(path)} bytes for {rows} rows")
    return array, problems


def read_csv(path, columns):
    with open(path, encoding="ascii", newline="") as file:
        text = file.read()
    lines = text.split("\n")
    problems = []
    header = "x,y,z,px,py" if columns == 5 else "x,y,z"
    if lines[0] != header or lines[-1] != "":
        problems.append(f"header {lines[0]!r}, last line {lines[-1]!r}")
    rows = [[float(field) for field in line.split(",")] for line in lines[1:-1]]
    for line in lines[1:-1]:
        if columns == 5 and not all(f.lstrip("-").isdigit() for f in line.split(",")[3:]):
            problems.append(f"positions not integers: {line}")
            break
    return np.array(rows, dtype="<f8").reshape(-1, columns), problems


def thinned(rows, every):
    keep = list(range(0, len(rows), every))
    if len(rows) > 0 and keep[-1] != len(rows) - 1:
        keep.append(len(rows) - 1)
    return rows[keep, :3]


def read_obj(path):
    vertices, lines = [], []
    with open(path, encoding="ascii") as file:
        for line in file:
            fields = line.split()
            if fields[0] == "v":
                vertices.append([float(f) for f in fields[1:]])
            elif fields[0] == "l":
                lines.append([int(f) for f in fields[1:]])
    return np.array(vertices, dtype="<f8").reshape(-1, 3), lines


def read_ply(path):
    with open(path, "rb") as file:
        data = file.read()
    end = data.index(b"end_header\n") + len(b"end_header\n")
    header = data[:end].decode("ascii").split("\n")
    counts = {line.split()[1]: int(line.split()[2]) for line in header
              if line.startswith("element ")}
    vertex = np.dtype([("x", "<f8"), ("y", "<f8"), ("z", "<f8")])
    vertices = np.frombuffer(data, dtype=vertex, count=counts["vertex"], offset=end)
    edges = np.frombuffer(data, dtype="<i4", count=2 * counts["edge"],
                          offset=end + vertex.itemsize * counts["vertex"]).reshape(-1, 2)
    rest = len(data) - end - vertex.itemsize * counts["vertex"] - 8 * counts["edge"]
    xyz = np.stack([vertices["x"], vertices["y"], vertices["z"]], axis=1)
    return xyz, edges, rest


def check_case(sample, folder, name, settings):
    prefix = os.path.join(folder, name)
    report = json.loads(run([sample, prefix] + settings))
    columns = 5 if "pixels=1" in settings else 3
    rows = expected_rows(report, settings)
    every = int(next((s.split("=")[1] for s in settings if s.startswith("every=")), "1"))
    problems = []

    npy, found = check_npy(prefix + ".npy", rows, columns)
    problems += [f"npy {p}" for p in found]
    csv, found = read_csv(prefix + ".csv", columns)
    problems += [f"csv {p}" for p in found]
    if not same_bits(csv, npy):
        problems.append(f"the CSV's {csv.shape} values are not the .npy's {npy.shape}")
    if columns == 5 and rows > 0:
        pixels = npy[:, 3:]
        if not (np.all(pixels == np.round(pixels)) and np.all(np.abs(pixels) <= 2**31)):
            problems.append("positions that are no 32-bit integers")

    expected = thinned(npy, every)
    obj, lines = read_obj(prefix + ".obj")
    if not same_bits(obj, expected):
        problems.append(f"OBJ vertices {obj.shape}, expected {expected.shape} thinned rows")
    joined = [(a, b) for line in lines for a, b in zip(line, line[1:])]
    if joined != [(k, k + 1) for k in range(1, len(obj))] or any(len(l) > 1000 for l in lines):
        problems.append(f"OBJ lines do not join the {len(obj)} vertices in order")
    ply, edges, rest = read_ply(prefix + ".ply")
    if not same_bits(np.ascontiguousarray(ply), expected) or rest != 0:
        problems.append(f"PLY vertices {ply.shape}, expected {expected.shape}; {rest} bytes left")
    if not np.array_equal(edges, np.array([[k, k + 1] for k in range(len(ply) - 1)],
                                          dtype="<i4").reshape(-1, 2)):
        problems.append("PLY edges do not join the vertices in order")

    print(f"{name}: {report['stepsRun']} steps ({report['status']}), {rows} rows of {columns}, "
          f"{len(expected)} mesh vertices")
    return [f"{name}: {p}" for p in problems]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sample, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    failures = []
    for name, settings in CASES:
        failures += check_case(sample, folder, name, settings)
    if failures:
        sys.exit("\n".join(failures))


if __name__ == "__main__":
    main()
