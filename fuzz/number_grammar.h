// Slow readings of the number rules, written from the rules themselves and shaped unlike the
// conversions (split the text into its parts first, judge each part on its own), so that the
// fuzz target compares two independent answers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fuzzref {

// A decimal text broken into its parts; digits are kept as text, the value is not formed.
struct DecimalParts {
    bool negative = false;
    std::string integerDigits;
    std::string fractionDigits;
    bool exponentNegative = false;
    int exponent = 0;  // as read: at most 4999 under the digit rule
};

// The parts of a text that the decimal grammar accepts, or nullopt. The value's range is
// not judged here.
std::optional<DecimalParts> ParseDecimal(std::string_view text, char separator);

// The value of a text that the integer grammar accepts, or nullopt.
std::optional<std::int32_t> ParseInteger(std::string_view text);

// The parts as a plain C-locale number text ("-12.5e-3"), for an arbitrary-precision reader.
std::string NormalisedText(const DecimalParts& parts);

}  // namespace fuzzref
