/*
 * Number texts are cut at the marks between their pieces, and each piece is then tested for stray
 * characters, with nullopt as the answer to a refused text. ParseDecimal keeps the digits as text
 * and converts only the exponent; NormalisedText later joins the pieces with '.', whichever
 * separator was read. ParseInteger forms its value itself, from decimal or hexadecimal digits.
 * Both strip leading zeros before counting digits, so zeros never use up the length limits that
 * keep the fixed-width sums from overflowing. No state is kept between calls.
 */
#include "number_grammar.h"

#include <algorithm>

namespace fuzzref {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// True for an empty view, so a caller that needs at least one digit must test for that itself.
bool AllDigits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), IsDigit);
}

std::string_view WithoutLeadingZeros(std::string_view digits) {
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view{} : digits.substr(first);
}

// Has no overflow check: callers pass at most four digits. No digits give 0.
int SmallNumber(std::string_view digits) {
    int value = 0;
    for (const char c : digits) {
        value = value * 10 + (c - '0');
    }
    return value;
}

// The exponent takes digits while what it has read is below 500. Without leading zeros,
// three digits are always taken (the first two make at most 99); a fourth only when those
// three are below 500, and after four the value is at least 1000, so a fifth is left over.
std::optional<int> ExponentValue(std::string_view digits) {
    const std::string_view significant = WithoutLeadingZeros(digits);
    if (significant.size() <= 3) {
        return SmallNumber(significant);
    }
    // "4999" passes because 499 is below 500; "5000" is refused, while "0005000" is refused too,
    // since its zeros are dropped first.
    if (significant.size() == 4 && SmallNumber(significant.substr(0, 3)) < 500) {
        return SmallNumber(significant);
    }
    return std::nullopt;
}

// The text between the leading and the trailing blanks (spaces only), or empty.
std::string_view Core(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

}  // namespace

std::optional<DecimalParts> ParseDecimal(std::string_view text, char separator) {
    std::string_view core = Core(text);
    DecimalParts parts;
    if (!core.empty() && (core.front() == '+' || core.front() == '-')) {
        parts.negative = core.front() == '-';
        core.remove_prefix(1);
    }
    // The first e splits the text, so a second one lands in the exponent and fails its digit test,
    // as in "1e2e3".
    const std::size_t e = core.find_first_of("eE");
    const std::string_view mantissa = core.substr(0, e);
    // Refuses a blank text, a lone sign and "e5". A lone separator passes, with both digit strings
    // empty, and stands for zero.
    if (mantissa.empty()) {
        return std::nullopt;
    }
    const std::size_t dot = mantissa.find(separator);
    const std::string_view integer = mantissa.substr(0, dot);
    const std::string_view fraction =
        dot == std::string_view::npos ? std::string_view{} : mantissa.substr(dot + 1);
    if (!AllDigits(integer) || !AllDigits(fraction)) {
        return std::nullopt;
    }
    parts.integerDigits = integer;
    parts.fractionDigits = fraction;
    if (e == std::string_view::npos) {
        return parts;
    }
    // Digits are optional here: "1e" and "1e-" are accepted with exponent 0.
    std::string_view exponent = core.substr(e + 1);
    if (!exponent.empty() && (exponent.front() == '+' || exponent.front() == '-')) {
        parts.exponentNegative = exponent.front() == '-';
        exponent.remove_prefix(1);
    }
    if (!AllDigits(exponent)) {
        return std::nullopt;
    }
    const std::optional<int> value = ExponentValue(exponent);
    if (!value) {
        return std::nullopt;
    }
    parts.exponent = *value;
    return parts;
}

std::optional<std::int32_t> ParseInteger(std::string_view text) {
    // Only leading blanks are skipped; a trailing one stays in the text and fails the digit tests.
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view rest = text.substr(first);
    std::string_view hex;
    if (rest.starts_with("0x") || rest.starts_with("0X")) {
        hex = rest.substr(2);
    } else if (rest.front() == '$' || rest.front() == 'x' || rest.front() == 'X') {
        hex = rest.substr(1);
    } else {
        // A sign is taken only on this decimal path, so "-$1" is refused at the '$'.
        const bool negative = rest.front() == '-';
        if (rest.front() == '+' || rest.front() == '-') {
            rest.remove_prefix(1);
        }
        if (rest.empty() || !AllDigits(rest)) {
            return std::nullopt;
        }
        const std::string_view digits = WithoutLeadingZeros(rest);
        if (digits.size() > 10) {
            return std::nullopt;
        }
        std::int64_t value = 0;
        for (const char c : digits) {
            value = value * 10 + (c - '0');
        }
        // Negating before the range test lets "-2147483648" through while "2147483648" is refused.
        // Ten digits always fit the 64-bit sum.
        value = negative ? -value : value;
        if (value < INT32_MIN || value > INT32_MAX) {
            return std::nullopt;
        }
        return static_cast<std::int32_t>(value);
    }
    if (hex.empty() || !std::all_of(hex.begin(), hex.end(), IsHexDigit)) {
        return std::nullopt;
    }
    const std::string_view digits = WithoutLeadingZeros(hex);
    if (digits.size() > 8) {
        return std::nullopt;
    }
    std::uint32_t pattern = 0;
    for (const char c : digits) {
        // Setting bit 0x20 turns an upper-case letter into lower case, so 'B' and 'b' both give
        // 11.
        const int digit = IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
        pattern = pattern * 16 + static_cast<std::uint32_t>(digit);
    }
    // The 32 bits are taken as two's complement: "$FFFFFFFF" gives -1.
    return static_cast<std::int32_t>(pattern);
}

std::string NormalisedText(const DecimalParts& parts) {
    std::string text = parts.negative ? "-" : "";
    // A missing integer part becomes "0", so ",5" read with a comma separator comes out as
    // "0.5e0".
    text += parts.integerDigits.empty() ? "0" : parts.integerDigits;
    text += '.';
    text += parts.fractionDigits;
    text += parts.exponentNegative ? "e-" : "e";
    text += std::to_string(parts.exponent);
    return text;
}

}  // namespace fuzzref
