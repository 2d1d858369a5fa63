// Number/text conversions with the exact rules the parameter fields follow.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace rtl {

// The conversions work in the x87 80-bit extended format; nothing else gives the required
// rounding.
static_assert(std::numeric_limits<long double>::digits == 64,
              "long double must be the 80-bit extended format (64-bit significand)");

// The one-character decimal separator every conversion uses. It starts as "." and is set from
// the user's locale by the program at start-up (and again when the locale changes).
char DecimalSeparator() noexcept;
void SetDecimalSeparator(char separator) noexcept;

// The decimal separator of the user's LC_NUMERIC locale as the environment names it
// (LC_ALL, LC_NUMERIC, LANG), independent of the process's current C locale. "." when the
// locale gives none, or gives one that is not a single byte.
char LocaleDecimalSeparator() noexcept;

// Decimal text to an extended value. Throws EConvertError
// "'<text>' is not a valid floating point value".
long double StrToFloat(std::string_view text);
// The same with the given separator in place of the current one.
long double StrToFloat(std::string_view text, char decimalSeparator);

// Integer text (decimal, or hexadecimal with "$", "x", "X", "0x", "0X") to a 32-bit value.
// Throws EConvertError "'<text>' is not a valid integer value".
std::int32_t StrToInt(std::string_view text);

// The same rule without the exception.
bool TryStrToInt(std::string_view text, std::int32_t& value) noexcept;

// Stores an extended value into a 64-bit float, rounding to nearest. A finite value too large
// for a double raises EOverflow "Floating point overflow".
double StoreDouble(long double value);

// General format, 15 significant digits, the current decimal separator.
std::string FloatToStr(long double value);

// The value of a hexadecimal digit of either case, or -1 for any other character.
constexpr int HexDigitValue(char c) noexcept {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}
std::string IntToStr(std::int32_t value);

}  // namespace rtl
