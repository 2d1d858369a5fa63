// A .npy array read back from its bytes: the header's dictionary and the data after it, for
// the arrays this program writes (C order; '<u4', '<i8' and byte strings '|S<n>').
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace render {

struct NpyArray {
    std::string descr;                 // "<u4", "<i8", "|S12"
    std::vector<std::uint64_t> shape;  // empty for a scalar
    std::string_view data;             // inside the bytes given, exactly the elements' bytes
};

class NpyError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Throws NpyError when the bytes are not such an array, in Fortran order, or of another size
// than the shape says.
NpyArray ReadNpy(std::string_view bytes);

}  // namespace render
