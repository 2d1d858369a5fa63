#include "render/pictures/shortest_double.h"

#include <charconv>

namespace render {

// std::to_chars without a precision is the shortest round trip, and it never consults the
// locale: exactly what an exported file needs.
char* WriteShortest(char* out, double value) noexcept {
    return std::to_chars(out, out + kShortestTextCapacity, value).ptr;
}

std::string ShortestText(double value) {
    char buffer[kShortestTextCapacity];
    return std::string(buffer, WriteShortest(buffer, value));
}

}  // namespace render
