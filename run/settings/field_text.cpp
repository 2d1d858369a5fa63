/*
 * Finds a field's text by trial: each candidate gets the field's separator and goes through the
 * field's own conversion until one returns the same double.
 */
#include "run/settings/field_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>

#include "render/pictures/shortest_double.h"
#include "rtl/conversions.h"
#include "rtl/exceptions.h"

namespace run {

namespace {

// Beyond 17 digits the text pins the value down past a double's precision; a few more cover
// the extended format's double rounding.
constexpr int kMostDigits = 21;

bool FieldReadsBack(const std::string& text, char decimalSeparator, double value) {
    try {
        const double read = rtl::StoreDouble(rtl::StrToFloat(text, decimalSeparator));
        // Bits are compared because == would take 0.0 for -0.0.
        return std::bit_cast<std::uint64_t>(read) == std::bit_cast<std::uint64_t>(value);
    } catch (const rtl::Exception&) {
        // A text the conversion refuses is only a miss, and the search goes on.
        return false;
    }
}

std::string WithSeparator(std::string text, char decimalSeparator) {
    // to_chars writes a point whatever the locale, so 1.5 becomes "1,5" for a comma.
    std::replace(text.begin(), text.end(), '.', decimalSeparator);
    return text;
}

// `value` to `digits` significant digits, correctly rounded.
std::string DigitsText(double value, int digits) {
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::general, digits);
    // An error gives an empty text.
    return std::string(buffer.data(), error == std::errc{} ? end : buffer.data());
}

}  // namespace

std::optional<std::string> FieldDecimalText(double value, char decimalSeparator) {
    std::string text = WithSeparator(render::ShortestText(value), decimalSeparator);
    if (FieldReadsBack(text, decimalSeparator, value)) {
        return text;
    }
    // Counts upwards, so the first text that reads back has the fewest digits; running out is how
    // an infinity or a NaN ends up empty.
    for (int digits = 1; digits <= kMostDigits; ++digits) {
        text = WithSeparator(DigitsText(value, digits), decimalSeparator);
        if (FieldReadsBack(text, decimalSeparator, value)) {
            return text;
        }
    }
    return std::nullopt;
}

}  // namespace run
