#include "rtl/conversions.h"

#include <langinfo.h>
#include <locale.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "rtl/exceptions.h"

namespace rtl {

namespace {

char gDecimalSeparator = '.';

// Reads a text left to right; the parsers below consume from it.
class Scanner {
  public:
    explicit Scanner(std::string_view text) : text_(text) {}

    bool AtEnd() const { return pos_ == text_.size(); }
    bool PeekDigit() const { return !AtEnd() && text_[pos_] >= '0' && text_[pos_] <= '9'; }
    int TakeDigit() { return text_[pos_++] - '0'; }

    bool Accept(char c) {
        if (AtEnd() || text_[pos_] != c) {
            return false;
        }
        ++pos_;
        return true;
    }

    bool Accept(std::string_view prefix) {
        if (text_.substr(pos_, prefix.size()) != prefix) {
            return false;
        }
        pos_ += prefix.size();
        return true;
    }

    // Only the space counts as a blank; a tab is an ordinary, invalid character.
    void SkipBlanks() {
        while (Accept(' ')) {
        }
    }

    // The value of a hexadecimal digit at the cursor, or -1.
    int PeekHexDigit() const {
        if (AtEnd()) {
            return -1;
        }
        return HexDigitValue(text_[pos_]);
    }

    void Skip() { ++pos_; }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// ---- Decimal text to extended ----

// 19 decimal digits always fit the 64-bit significand exactly, so the accumulator never rounds
// and a long digit string cannot overflow it.
constexpr int kMaxSignificantDigits = 19;
// The exponent stops taking digits once it reaches this; a digit left over is an error.
constexpr int kExponentDigitStop = 500;

// Powers of ten as correctly rounded extended literals: units, multiples of 32 and of 512.
constexpr long double kUnitPowers[32] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,
                                         1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L,
                                         1e16L, 1e17L, 1e18L, 1e19L, 1e20L, 1e21L, 1e22L, 1e23L,
                                         1e24L, 1e25L, 1e26L, 1e27L, 1e28L, 1e29L, 1e30L, 1e31L};
constexpr long double kPowersOf32[16] = {1e0L,   1e32L,  1e64L,  1e96L,  1e128L, 1e160L,
                                         1e192L, 1e224L, 1e256L, 1e288L, 1e320L, 1e352L,
                                         1e384L, 1e416L, 1e448L, 1e480L};
constexpr long double kPowersOf512[10] = {1e0L,    1e512L,  1e1024L, 1e1536L, 1e2048L,
                                          1e2560L, 1e3072L, 1e3584L, 1e4096L, 1e4608L};
constexpr std::uint64_t kLargestTablePower = 4608 + 480 + 31;

struct Mantissa {
    long double digits = 0.0L;  // the significant digits read as an integer
    int significant = 0;
    std::int64_t power = 0;  // the power of ten the digits are to be scaled by
};

// Reads a run of digits; returns whether there was at least one.
bool ReadDigitRun(Scanner& scanner, Mantissa& mantissa, bool afterSeparator) {
    bool any = false;
    while (scanner.PeekDigit()) {
        const int digit = scanner.TakeDigit();
        any = true;
        if (mantissa.significant < kMaxSignificantDigits) {
            mantissa.digits = mantissa.digits * 10.0L + static_cast<long double>(digit);
            // Leading zeros are not significant.
            if (mantissa.digits != 0.0L) {
                ++mantissa.significant;
            }
            if (afterSeparator) {
                --mantissa.power;
            }
        } else if (!afterSeparator) {
            ++mantissa.power;
        }
    }
    return any;
}

// The mantissa: digits, separator, digits, where only one of the three parts is needed.
bool ReadMantissa(Scanner& scanner, Mantissa& mantissa, char decimalSeparator) {
    const bool integerDigits = ReadDigitRun(scanner, mantissa, false);
    const bool separator = scanner.Accept(decimalSeparator);
    if (separator) {
        ReadDigitRun(scanner, mantissa, true);
    }
    return integerDigits || separator;
}

// The optional exponent; an empty digit run is exponent 0.
bool ReadExponent(Scanner& scanner, int& exponent) {
    exponent = 0;
    if (!scanner.Accept('E') && !scanner.Accept('e')) {
        return true;
    }
    const bool negative = scanner.Accept('-');
    if (!negative) {
        scanner.Accept('+');
    }
    while (scanner.PeekDigit() && exponent < kExponentDigitStop) {
        exponent = exponent * 10 + scanner.TakeDigit();
    }
    if (scanner.PeekDigit()) {
        return false;
    }
    if (negative) {
        exponent = -exponent;
    }
    return true;
}

// digits * 10^power in at most three roundings. Powers past the tables cannot give a finite,
// nonzero result for fewer than 20 digits, so they go straight to infinity or zero.
long double ScaleByPowerOfTen(long double digits, std::int64_t power) {
    const bool negative = power < 0;
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(power) : static_cast<std::uint64_t>(power);
    if (magnitude > kLargestTablePower) {
        return negative ? 0.0L : std::numeric_limits<long double>::infinity();
    }
    const long double factors[] = {kUnitPowers[magnitude % 32], kPowersOf32[magnitude / 32 % 16],
                                   kPowersOf512[magnitude / 512]};
    for (const long double factor : factors) {
        if (factor != 1.0L) {
            digits = negative ? digits / factor : digits * factor;
        }
    }
    return digits;
}

bool TryStrToFloat(std::string_view text, char decimalSeparator, long double& value) {
    Scanner scanner(text);
    scanner.SkipBlanks();
    const bool negative = scanner.Accept('-');
    if (!negative) {
        scanner.Accept('+');
    }
    Mantissa mantissa;
    int exponent = 0;
    if (!ReadMantissa(scanner, mantissa, decimalSeparator) || !ReadExponent(scanner, exponent)) {
        return false;
    }
    scanner.SkipBlanks();
    if (!scanner.AtEnd()) {
        return false;
    }
    long double result = 0.0L;
    if (mantissa.digits != 0.0L) {
        result = ScaleByPowerOfTen(mantissa.digits, mantissa.power + exponent);
    }
    if (std::isinf(result)) {
        return false;
    }
    value = negative ? -result : result;
    return true;
}

// ---- Integer text to int32 ----

bool AcceptHexPrefix(Scanner& scanner) {
    return scanner.Accept('$') || scanner.Accept('x') || scanner.Accept('X') ||
           scanner.Accept("0x") || scanner.Accept("0X");
}

// At least one hexadecimal digit, up to 0xFFFFFFFF, taken as a 32-bit pattern.
bool ReadHexNumber(Scanner& scanner, std::int32_t& value) {
    std::uint64_t number = 0;
    bool any = false;
    for (int digit = scanner.PeekHexDigit(); digit >= 0; digit = scanner.PeekHexDigit()) {
        scanner.Skip();
        any = true;
        number = number * 16 + static_cast<std::uint64_t>(digit);
        if (number > 0xFFFFFFFFu) {
            return false;
        }
    }
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(number));
    return any;
}

// An optional sign and at least one decimal digit, within the int32 range.
bool ReadDecimalNumber(Scanner& scanner, std::int32_t& value) {
    const bool negative = scanner.Accept('-');
    if (!negative) {
        scanner.Accept('+');
    }
    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    std::uint64_t number = 0;
    bool any = false;
    while (scanner.PeekDigit()) {
        any = true;
        number = number * 10 + static_cast<std::uint64_t>(scanner.TakeDigit());
        if (number > limit) {
            return false;
        }
    }
    const auto bits = static_cast<std::uint32_t>(number);
    value = static_cast<std::int32_t>(negative ? 0u - bits : bits);
    return any;
}

// ---- Extended to text ----

constexpr int kFloatDigits = 15;
// Smaller magnitudes than 1E-5 are written in scientific notation.
constexpr int kLowestFixedExponent = -5;

// A value rounded to kFloatDigits significant digits: d.ddd * 10^exponent, with the trailing
// zeros of the digits removed.
struct RoundedDecimal {
    std::string digits;
    int exponent = 0;
};

// std::to_chars rounds correctly and, unlike printf, ignores the C locale, which Qt sets from
// the environment.
RoundedDecimal RoundToSignificantDigits(long double magnitude) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                            std::chars_format::scientific, kFloatDigits - 1);
    if (error != std::errc{}) {
        throw std::logic_error("FloatToStr: digit buffer too small");
    }
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t e = text.find('e');
    RoundedDecimal rounded;
    for (const char c : text.substr(0, e)) {
        if (c != '.') {
            rounded.digits += c;
        }
    }
    while (rounded.digits.size() > 1 && rounded.digits.back() == '0') {
        rounded.digits.pop_back();
    }
    int exponent = 0;
    for (const char c : text.substr(e + 2)) {
        exponent = exponent * 10 + (c - '0');
    }
    rounded.exponent = text[e + 1] == '-' ? -exponent : exponent;
    return rounded;
}

// Built with appends: GCC 12 warns falsely (-Wrestrict) about chains of string operator+.
std::string FormatFixed(const RoundedDecimal& rounded, char separator) {
    const std::string& digits = rounded.digits;
    std::string text;
    if (rounded.exponent < 0) {
        text.append(1, '0').append(1, separator);
        text.append(static_cast<std::size_t>(-rounded.exponent - 1), '0').append(digits);
        return text;
    }
    const auto integerLength = static_cast<std::size_t>(rounded.exponent) + 1;
    if (digits.size() <= integerLength) {
        return text.append(digits).append(integerLength - digits.size(), '0');
    }
    text.append(digits, 0, integerLength).append(1, separator);
    return text.append(digits, integerLength, std::string::npos);
}

std::string FormatScientific(const RoundedDecimal& rounded, char separator) {
    std::string text(1, rounded.digits.front());
    if (rounded.digits.size() > 1) {
        text += separator;
        text += rounded.digits.substr(1);
    }
    text += 'E';
    if (rounded.exponent < 0) {
        text += '-';
    }
    text += std::to_string(rounded.exponent < 0 ? -rounded.exponent : rounded.exponent);
    return text;
}

std::string ConvertErrorMessage(std::string_view text, std::string_view kind) {
    std::string message = "'";
    message += text;
    message += "' is not a valid ";
    message += kind;
    return message;
}

}  // namespace

char DecimalSeparator() noexcept {
    return gDecimalSeparator;
}

void SetDecimalSeparator(char separator) noexcept {
    gDecimalSeparator = separator;
}

char LocaleDecimalSeparator() noexcept {
    // A locale object of its own leaves the process's current locale untouched.
    const locale_t locale = newlocale(LC_NUMERIC_MASK, "", locale_t{});
    if (locale == locale_t{}) {
        return '.';
    }
    const char* radix = nl_langinfo_l(RADIXCHAR, locale);
    const char separator = radix != nullptr && std::strlen(radix) == 1 ? radix[0] : '.';
    freelocale(locale);
    return separator;
}

long double StrToFloat(std::string_view text) {
    return StrToFloat(text, gDecimalSeparator);
}

long double StrToFloat(std::string_view text, char decimalSeparator) {
    long double value = 0.0L;
    if (!TryStrToFloat(text, decimalSeparator, value)) {
        throw EConvertError(ConvertErrorMessage(text, "floating point value"));
    }
    return value;
}

bool TryStrToInt(std::string_view text, std::int32_t& value) noexcept {
    Scanner scanner(text);
    scanner.SkipBlanks();
    std::int32_t number = 0;
    const bool read = AcceptHexPrefix(scanner) ? ReadHexNumber(scanner, number)
                                               : ReadDecimalNumber(scanner, number);
    if (!read || !scanner.AtEnd()) {
        return false;
    }
    value = number;
    return true;
}

std::int32_t StrToInt(std::string_view text) {
    std::int32_t value = 0;
    if (!TryStrToInt(text, value)) {
        throw EConvertError(ConvertErrorMessage(text, "integer value"));
    }
    return value;
}

double StoreDouble(long double value) {
    // Half an ulp above DBL_MAX: from here on round-to-nearest gives infinity. Checking first
    // also keeps the conversion itself within the double range.
    constexpr long double kOverflowThreshold = 0x1.fffffffffffff8p1023L;
    if (std::isfinite(value) && std::fabs(value) >= kOverflowThreshold) {
        throw EOverflow(std::string(kFloatingPointOverflow));
    }
    return static_cast<double>(value);
}

std::string FloatToStr(long double value) {
    if (std::isnan(value)) {
        return "NAN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-INF" : "INF";
    }
    if (value == 0.0L) {
        return "0";
    }
    const RoundedDecimal rounded = RoundToSignificantDigits(std::fabs(value));
    const bool fixed = rounded.exponent < kFloatDigits && rounded.exponent >= kLowestFixedExponent;
    const std::string text = fixed ? FormatFixed(rounded, gDecimalSeparator)
                                   : FormatScientific(rounded, gDecimalSeparator);
    return value < 0 ? "-" + text : text;
}

std::string IntToStr(std::int32_t value) {
    char buffer[16];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc{}) {
        throw std::logic_error("IntToStr: digit buffer too small");
    }
    return std::string(buffer, end);
}

}  // namespace rtl
