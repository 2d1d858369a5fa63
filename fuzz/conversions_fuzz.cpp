// StrToFloat and StrToInt on any text: no crash, the same accept/reject answer as the slow
// grammar, exact integers, and decimals that store to within one unit in the last place of
// the correctly rounded double. The first byte picks the separator ('.' or ','), the rest is
// the text.
#include <mpfr.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "number_grammar.h"
#include "rtl/conversions.h"
#include "rtl/exceptions.h"

namespace {

[[noreturn]] void Fail(const char* what, std::string_view text, char separator) {
    std::fprintf(stderr, "conversions_fuzz: %s\n  separator '%c', text (%zu bytes) '%.*s'\n", what,
                 separator, text.size(), static_cast<int>(text.size()), text.data());
    std::abort();
}

// what() is a C string, so a text holding a zero byte can only be compared up to it.
bool SameMessage(const std::exception& e, const std::string& expected) {
    return std::strcmp(e.what(), expected.c_str()) == 0;
}

// A value of the grammar, exactly enough: 160 bits over the widest exponent range, so the
// only rounding left is far below anything compared here.
class ExactValue {
  public:
    explicit ExactValue(const std::string& normalised) {
        mpfr_init2(v_, 160);
        char* end = nullptr;
        mpfr_strtofr(v_, normalised.c_str(), &end, 10, MPFR_RNDN);
        if (end == nullptr || *end != '\0') {
            std::fprintf(stderr, "MPFR did not read '%s'\n", normalised.c_str());
            std::abort();
        }
    }
    ~ExactValue() { mpfr_clear(v_); }
    ExactValue(const ExactValue&) = delete;
    ExactValue& operator=(const ExactValue&) = delete;

    mpfr_srcptr get() const { return v_; }
    double RoundedToDouble() const { return mpfr_get_d(v_, MPFR_RNDN); }
    // |this| compared with 2^exponent * factor.
    int CompareMagnitude(double factor, long exponent) const {
        mpfr_t bound;
        mpfr_init2(bound, 160);
        mpfr_set_d(bound, factor, MPFR_RNDN);
        mpfr_mul_2si(bound, bound, exponent, MPFR_RNDN);
        const int result = mpfr_cmpabs(v_, bound);
        mpfr_clear(bound);
        return result;
    }
    // |this - x| / |this|, for a nonzero value.
    double RelativeError(long double x) const {
        mpfr_t d;
        mpfr_init2(d, 160);
        mpfr_set_ld(d, x, MPFR_RNDN);
        mpfr_sub(d, d, v_, MPFR_RNDN);
        mpfr_div(d, d, v_, MPFR_RNDN);
        const double result = std::fabs(mpfr_get_d(d, MPFR_RNDN));
        mpfr_clear(d);
        return result;
    }

  private:
    mpfr_t v_;
};

// Doubles in order as integers, one apart per ulp; +-0 meet, and infinity sits one above the
// largest finite value, so an overflow and DBL_MAX are neighbours.
std::int64_t OrderedBits(double d) {
    const auto bits = std::bit_cast<std::uint64_t>(d);
    const auto magnitude = static_cast<std::int64_t>(bits & ~(std::uint64_t{1} << 63));
    return (bits >> 63) != 0 ? -magnitude : magnitude;
}

// Where rounding to extended overflows: the largest extended value plus half its ulp,
// (2 - 2^-64) * 2^16383. The conversion rounds more than once, so a band of 1e-15 around
// it may go either way.
enum class ExtendedRange { Inside, Either, Beyond };

ExtendedRange RangeOf(const ExactValue& exact) {
    constexpr double kBelow = 2.0 * (1.0 - 1e-15), kAbove = 2.0 * (1.0 + 1e-15);
    if (exact.CompareMagnitude(kAbove, 16383) > 0) {
        return ExtendedRange::Beyond;
    }
    return exact.CompareMagnitude(kBelow, 16383) < 0 ? ExtendedRange::Inside
                                                     : ExtendedRange::Either;
}

// The stored double, or +-infinity where storing raises EOverflow.
double Stored(long double value, std::string_view text, char separator) {
    try {
        const double stored = rtl::StoreDouble(value);
        if (std::isinf(stored)) {
            Fail("StoreDouble gave infinity instead of EOverflow", text, separator);
        }
        return stored;
    } catch (const rtl::EOverflow& e) {
        if (std::string_view(e.what()) != "Floating point overflow") {
            Fail("EOverflow with a wrong message", text, separator);
        }
        return std::signbit(value) ? -HUGE_VAL : HUGE_VAL;
    }
}

void CheckAcceptedDecimal(long double value, const fuzzref::DecimalParts& parts,
                          const ExactValue& exact, std::string_view text, char separator) {
    if (!std::isfinite(value)) {
        Fail("StrToFloat gave a value that is not finite", text, separator);
    }
    if (std::signbit(value) != parts.negative) {
        Fail("sign differs", text, separator);
    }
    if (mpfr_zero_p(exact.get()) != 0) {
        if (value != 0.0L) {
            Fail("zero digits gave a nonzero value", text, separator);
        }
        return;
    }
    // In the normal extended range the few roundings stay within 2^-58 of the value.
    if (exact.CompareMagnitude(1.0, -16382 + 64) > 0 && exact.RelativeError(value) > 0x1p-58) {
        Fail("extended value too far from the exact one", text, separator);
    }
    const double stored = Stored(value, text, separator);
    const double reference = exact.RoundedToDouble();
    const std::int64_t distance = OrderedBits(stored) - OrderedBits(reference);
    if (distance > 1 || distance < -1 || std::signbit(stored) != std::signbit(reference)) {
        std::fprintf(stderr, "stored %a, correctly rounded %a\n", stored, reference);
        Fail("stored double more than one ulp from the correctly rounded one", text, separator);
    }
}

void CheckDecimal(std::string_view text, char separator) {
    rtl::SetDecimalSeparator(separator);
    std::optional<long double> value;
    try {
        value = rtl::StrToFloat(text);
    } catch (const rtl::EConvertError& e) {
        const std::string expected =
            "'" + std::string(text) + "' is not a valid floating point value";
        if (!SameMessage(e, expected)) {
            Fail("wrong conversion message", text, separator);
        }
    }
    const std::optional<fuzzref::DecimalParts> parts = fuzzref::ParseDecimal(text, separator);
    if (!parts) {
        if (value) {
            Fail("accepted a text the grammar rejects", text, separator);
        }
        return;
    }
    const ExactValue exact(fuzzref::NormalisedText(*parts));
    const ExtendedRange range = RangeOf(exact);
    if (value && range == ExtendedRange::Beyond) {
        Fail("accepted a value beyond the extended range", text, separator);
    }
    if (!value && range == ExtendedRange::Inside) {
        Fail("rejected a text the grammar accepts", text, separator);
    }
    if (value) {
        CheckAcceptedDecimal(*value, *parts, exact, text, separator);
    }
}

void CheckInteger(std::string_view text) {
    std::optional<std::int32_t> value;
    try {
        value = rtl::StrToInt(text);
    } catch (const rtl::EConvertError& e) {
        const std::string expected = "'" + std::string(text) + "' is not a valid integer value";
        if (!SameMessage(e, expected)) {
            Fail("wrong integer conversion message", text, '-');
        }
    }
    if (value != fuzzref::ParseInteger(text)) {
        Fail("StrToInt disagrees with the integer grammar", text, '-');
    }
    std::int32_t tried = 0;
    if (rtl::TryStrToInt(text, tried) != value.has_value() || (value && tried != *value)) {
        Fail("TryStrToInt disagrees with StrToInt", text, '-');
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    mpfr_set_emin(mpfr_get_emin_min());
    mpfr_set_emax(mpfr_get_emax_max());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const char separator = (data[0] & 1) != 0 ? ',' : '.';
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    CheckDecimal(text, separator);
    CheckInteger(text);
    return 0;
}
