/*
 * Shortens and quotes values for messages by counting bytes, not characters.
 */
#include "rtl/quoted.h"

namespace rtl {

std::string Clipped(std::string_view value) {
    constexpr std::size_t kMostShown = 60;
    if (value.size() <= kMostShown) {
        return std::string(value);
    }
    std::size_t cut = kMostShown;
    // value[60] is the first byte dropped: a three-byte character at 59 to 61 moves the cut back
    // to 59.
    while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) {
        --cut;  // a continuation byte: its character starts before it
    }
    return std::string(value.substr(0, cut)) + "\u2026";
}

std::string QuotedValue(std::string_view value) {
    return "'" + Clipped(value) + "'";
}

}  // namespace rtl
