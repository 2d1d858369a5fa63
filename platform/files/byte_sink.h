// Where the writers put their bytes: a file, standard output or a buffer in a test.
#pragma once

#include <cstddef>
#include <functional>

namespace render {

// Takes one block of bytes; returns false when it could not store all of them.
using ByteSink = std::function<bool(const void* data, std::size_t size)>;

}  // namespace render
