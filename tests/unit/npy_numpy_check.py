"""Loads the counters that npy_sample_writer wrote with NumPy itself and checks them.

Usage: npy_numpy_check.py WRITER OUTPUT_FOLDER
"""
import os
import subprocess
import sys

try:
    import numpy as np
except ImportError:
    sys.exit(f"NumPy is missing for {sys.executable}: scripts/install-deps.sh test installs "
             "python3-numpy")


def header_of(path):
    with open(path, "rb") as f:
        version = np.lib.format.read_magic(f)
        shape, fortran_order, dtype = np.lib.format.read_array_header_1_0(f)
        return version, shape, fortran_order, dtype, f.tell()


def check(path, expected):
    version, shape, fortran_order, dtype, data_start = header_of(path)
    assert version == (1, 0), f"{path}: version {version}"
    assert not fortran_order, f"{path}: Fortran order"
    assert data_start % 64 == 0, f"{path}: data starts at {data_start}"
    assert shape == expected.shape, f"{path}: header shape {shape}"
    assert dtype == np.dtype("<u4"), f"{path}: header dtype {dtype}"

    array = np.load(path)
    assert array.dtype == np.uint32, f"{path}: dtype {array.dtype}"
    assert array.dtype.byteorder in ("<", "="), f"{path}: byte order {array.dtype.byteorder}"
    assert array.shape == expected.shape, f"{path}: shape {array.shape}"
    assert array.flags.c_contiguous, f"{path}: not in C order"
    assert os.path.getsize(path) == data_start + array.nbytes, f"{path}: trailing bytes"
    if not np.array_equal(array, expected):
        y, x = np.argwhere(array != expected)[0]
        raise AssertionError(f"{path}: [{y}, {x}] is {array[y, x]}, expected {expected[y, x]}")


def main():
    writer, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    subprocess.run([writer, folder], check=True)

    ys, xs = np.indices((600, 700), dtype=np.uint32)
    pattern = ys * 1000 + xs
    pattern[599, 699] = 3_000_000_123
    check(os.path.join(folder, "pattern.npy"), pattern)
    check(os.path.join(folder, "no_rows.npy"), np.zeros((0, 640), dtype=np.uint32))
    print("NumPy read both files as written")


if __name__ == "__main__":
    main()
