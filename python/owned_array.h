// NumPy arrays over buffers the engine filled: the array takes the buffer over, no copy.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <utility>
#include <vector>

#include "page_buffer.h"

namespace quivvel {

namespace py = pybind11;

// An array of that shape over the owner's memory, which goes when the last array using it
// does. Data(owner) is where the elements start.
template <typename T, typename Owner, typename DataOf>
py::array_t<T> OwnedArray(Owner&& memory, std::vector<py::ssize_t> shape, DataOf dataOf) {
    auto* owner = new Owner(std::move(memory));
    const py::capsule base(owner, [](void* p) { delete static_cast<Owner*>(p); });
    return py::array_t<T>(std::move(shape), dataOf(*owner), base);
}

template <typename T, typename Allocator>
py::array_t<T> OwnedArray(std::vector<T, Allocator>&& data, std::vector<py::ssize_t> shape) {
    return OwnedArray<T>(std::move(data), std::move(shape),
                         [](std::vector<T, Allocator>& v) { return v.data(); });
}

template <typename T>
py::array_t<T> OwnedArray(PageBuffer&& buffer, std::vector<py::ssize_t> shape) {
    return OwnedArray<T>(std::move(buffer), std::move(shape),
                         [](PageBuffer& b) { return static_cast<T*>(b.Data()); });
}

}  // namespace quivvel
