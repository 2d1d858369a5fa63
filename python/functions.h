// The module's functions: each reads its keywords as quivvel-render reads its options and
// hands back what the command line would have written, as NumPy arrays or a Picture.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <string>

namespace quivvel {

namespace py = pybind11;

// uint32 (height, width): a density render's counts, as --counts writes them.
py::array Counts(const py::kwargs& kwargs);

// float64 (n, 3), or (n, 5) with pixels: the stored points, as --points writes them.
py::array Points(const py::kwargs& kwargs);

// float64 (n, 4), step, x, y, z, or (n, 5) after the trajectory with several: the maxima of z,
// or the crossings of the section's plane, as --maxima and --crossings write them.
py::array Maxima(const py::kwargs& kwargs);
py::array Crossings(const py::kwargs& kwargs);

// The picture quivvel-render writes as a PNG.
py::object RenderPicture(const py::kwargs& kwargs);

// The density picture of given counts: an array of whole numbers 0 to 2**32 - 1.
py::object Tone(const py::object& counts, const py::kwargs& kwargs);

// A Picture, or a dict of settings rendered first, written to the path (str, bytes or
// os.PathLike). The file of a dict is made before the render, so that a path that cannot be
// written fails at once.
void Save(const py::object& pictureOrSettings, const py::object& path);

// The settings a picture file records, by keyword.
py::dict SettingsOf(const py::object& path);

}  // namespace quivvel
