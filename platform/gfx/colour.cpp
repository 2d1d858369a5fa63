/*
 * Prints a colour as six hex digits, pure red as 0x0000FF, and restores the stream's flags and
 * fill.
 */
#include "gfx/colour.h"

#include <iomanip>
#include <ostream>

namespace gfx {

std::ostream& operator<<(std::ostream& out, Colour c) {
    const auto flags = out.flags();
    const auto fill = out.fill();
    out << "0x" << std::hex << std::uppercase << std::setw(6) << std::setfill('0') << BgrOf(c);
    out.flags(flags);
    out.fill(fill);
    return out;
}

}  // namespace gfx
