// NumPy arrays over buffers the engine filled: the array takes the buffer over, no copy.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <utility>
#include <vector>

namespace quivvel {

namespace py = pybind11;

// An array of that shape whose memory is `data`, freed when the last array using it goes.
template <typename T>
py::array_t<T> OwnedArray(std::vector<T>&& data, std::vector<py::ssize_t> shape) {
    auto* owner = new std::vector<T>(std::move(data));
    const py::capsule base(owner, [](void* p) { delete static_cast<std::vector<T>*>(p); });
    return py::array_t<T>(std::move(shape), owner->data(), base);
}

}  // namespace quivvel
