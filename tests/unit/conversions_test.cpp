/*
 * Checks the conversions between text and numbers: text to extended float, the narrowing of that
 * to double, text to 32-bit integer, and both kinds written back as text. Tables pair an input
 * with its expected result or with a refusal, and loops feed them to the rtl functions, the larger
 * loops naming the current row in a trace. The decimal separator and LC_ALL are process-wide
 * state, so two fixtures save them before a test and restore them after it. The last tests read
 * the separator from the environment's locale and check that the process locale leaves the
 * conversions alone.
 */
#include "rtl/conversions.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/exceptions.h"

namespace {

using rtl::EConvertError;

// Every test starts with "." and leaves the process-wide separator as it found it.
class ConversionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = rtl::DecimalSeparator();
        rtl::SetDecimalSeparator('.');
    }
    void TearDown() override { rtl::SetDecimalSeparator(saved_); }

  private:
    // SetUp overwrites this before TearDown reads it, so the initial value is not what gets
    // restored.
    char saved_ = '.';
};

// Comparing bit patterns tells apart doubles that differ in the last place, and 0.0 from -0.0,
// which == treats as equal.
std::uint64_t Bits(double value) {
    return std::bit_cast<std::uint64_t>(value);
}

std::string RepeatChar(char c, std::size_t count) {
    return std::string(count, c);
}

// ---- StrToFloat ----

struct FloatCase {
    // An owned string, because some rows are built at run time from thousands of repeated
    // characters.
    std::string text;
    std::optional<long double> value;  // nullopt: the text must not convert
};

// Built on the first call and shared after that. The rows fix these rules: spaces may surround the
// number but tabs may not, an exponent mark without digits counts as zero, and a separator alone
// reads as 0 while a sign alone is refused.
const std::vector<FloatCase>& DecimalTexts() {
    // The exponent has a limit of its own, whatever the digits are: "0e4999" is 0 but "0e5000" is
    // refused, though both would be zero. The rows with thousands of zeros show that the length of
    // the digit string is not limited in that way: 5000 zeros and a 1 still read as 1.
    static const std::vector<FloatCase> cases = {
        {"10", 10.0L},
        {"28", 28.0L},
        {"1", 1.0L},
        {"0", 0.0L},
        {"12.5", 12.5L},
        {"   12.5", 12.5L},
        {"12.5   ", 12.5L},
        {"  -12.5  ", -12.5L},
        {"\t1", std::nullopt},
        {"1\t", std::nullopt},
        {"1\n", std::nullopt},
        {"+3", 3.0L},
        {"-3", -3.0L},
        {"+-3", std::nullopt},
        {"--3", std::nullopt},
        {"- 3", std::nullopt},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {".", 0.0L},
        {"-.", 0.0L},
        {"5.", 5.0L},
        {".5", 0.5L},
        {"-.25", -0.25L},
        {"0.1", 0.1L},
        {"0.001", 0.001L},
        {"1E", 1.0L},
        {"1e+", 1.0L},
        {"1e-", 1.0L},
        {"1e+2", 100.0L},
        {"1e2", 100.0L},
        {"2.5E3", 2500.0L},
        {"1e-2", 0.01L},
        {"25e-1", 2.5L},
        {"e5", std::nullopt},
        {"E", std::nullopt},
        {"-e5", std::nullopt},
        {".e5", 0.0L},
        {"1e+-2", std::nullopt},
        {"1ee2", std::nullopt},
        {"1e2.5", std::nullopt},
        {"1 2", std::nullopt},
        {"1e5 x", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1,5", std::nullopt},
        {"1,000", std::nullopt},
        {"0x10", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1e5000", std::nullopt},
        {"1e4999", std::nullopt},
        {"1e-4999", 0.0L},
        {"0e4999", 0.0L},
        {"0e5000", std::nullopt},
        {"12345678901234567890", 12345678901234567890.0L},
        {RepeatChar('0', 5000) + "1", 1.0L},
        {"1." + RepeatChar('0', 5000), 1.0L},
        {"0." + RepeatChar('0', 6000) + "1", 0.0L},
        {"1" + RepeatChar('0', 6000), std::nullopt},
    };
    return cases;
}

TEST_F(ConversionsTest, DecimalTextsFollowTheRule) {
    for (const FloatCase& c : DecimalTexts()) {
        // Cut to 40 characters, as some texts run to thousands.
        SCOPED_TRACE("text '" + c.text.substr(0, 40) + "'");
        if (c.value) {
            // An exact comparison in extended precision. It does not see the sign of a zero, which
            // NegativeTextsKeepTheirSign checks.
            EXPECT_EQ(rtl::StrToFloat(c.text), *c.value);
        } else {
            EXPECT_THROW(rtl::StrToFloat(c.text), EConvertError);
        }
    }
}

TEST_F(ConversionsTest, DefaultFieldTextsReadExactly) {
    // The text has 15 digits, so it reads as a double slightly above 8/3: the bits end in 5D,
    // where 8/3 itself ends in 55, eight units in the last place lower.
    EXPECT_EQ(Bits(rtl::StoreDouble(rtl::StrToFloat("2.66666666666667"))), 0x400555555555555DU);
    EXPECT_EQ(Bits(rtl::StoreDouble(rtl::StrToFloat("10"))), Bits(10.0));
    EXPECT_EQ(Bits(rtl::StoreDouble(rtl::StrToFloat("28"))), Bits(28.0));
    EXPECT_EQ(Bits(rtl::StoreDouble(rtl::StrToFloat("1"))), Bits(1.0));
}

TEST_F(ConversionsTest, NegativeTextsKeepTheirSign) {
    // The sign bit is read directly because -0.0 == 0.0 would pass for either sign.
    EXPECT_TRUE(std::signbit(rtl::StrToFloat("-0")));
    EXPECT_FALSE(std::signbit(rtl::StrToFloat("+0")));
}

// Far past 19 digits the further digits only scale; the value stays close and finite.
TEST_F(ConversionsTest, LongDigitStringsStayInRange) {
    // A 1 and 4000 threes make about 1.333e4000, so dividing by 1e4000 brings the result back into
    // the range of a double for the comparison.
    const long double big = rtl::StrToFloat("1" + RepeatChar('3', 4000));
    EXPECT_NEAR(static_cast<double>(big / 1e4000L), 1.3333333333333333, 1e-15);
    // With 4000 zeros after the point, "25" stands for 2.5e-4001, hence the factor 1e4001.
    const long double fraction = rtl::StrToFloat("0." + RepeatChar('0', 4000) + "25");
    EXPECT_NEAR(static_cast<double>(fraction * 1e4001L), 2.5, 1e-15);
    EXPECT_NEAR(static_cast<double>(rtl::StrToFloat("123456789012345678901234567890") / 1e29L),
                1.2345678901234567, 1e-15);
}

// Past 1e27 the table powers are rounded themselves, so only closeness is certain.
TEST_F(ConversionsTest, ExtendedRangeLimits) {
    // The quotient may be off by a few units of extended precision, and the cast to double rounds
    // these away. Doubles next to 1.0 are more than 1e-16 apart, so the tolerance of 1e-18 accepts
    // exactly 1.0 and nothing else.
    EXPECT_NEAR(static_cast<double>(rtl::StrToFloat("1e400") / 1e400L), 1.0, 1e-18);
    // A leading zero in the exponent changes nothing: 0500 is read as 500.
    EXPECT_NEAR(static_cast<double>(rtl::StrToFloat("1e0500") / 1e500L), 1.0, 1e-18);
    EXPECT_NEAR(static_cast<double>(rtl::StrToFloat("-3e-4000") / -3e-4000L), 1.0, 1e-18);
    // The largest 80-bit extended value is about 1.1897e4932, so 1.18e4932 still fits and
    // 1.19e4932 is past the end.
    const long double largest = rtl::StrToFloat("1.18e4932");
    EXPECT_TRUE(std::isfinite(largest));
    EXPECT_THROW(rtl::StrToFloat("1.19e4932"), EConvertError);
    EXPECT_THROW(rtl::StrToFloat("-1.19e4932"), EConvertError);
    // Below the smallest normal extended value, about 3.4e-4932, digits are lost step by step. The
    // checks therefore ask for a small positive result and not for an exact one.
    const long double tiny = rtl::StrToFloat("1e-4940");
    EXPECT_GT(tiny, 0.0L);
    EXPECT_LT(tiny, 1e-4930L);
}

TEST_F(ConversionsTest, DecimalErrorQuotesTheWholeText) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "'' is not a valid floating point value"},
        {" 1x ", "' 1x ' is not a valid floating point value"},
        {"1e5000", "'1e5000' is not a valid floating point value"},
        {"2.5", "'2.5' is not a valid floating point value"},
    };
    // The comma turns "2.5" into an invalid text; the other rows fail under either separator. The
    // message must quote the text untrimmed, spaces included.
    rtl::SetDecimalSeparator(',');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            rtl::StrToFloat(c.text);
            ADD_FAILURE() << "no exception";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), c.message);
            EXPECT_EQ(e.ClassName(), "EConvertError");
        }
    }
}

TEST_F(ConversionsTest, CommaSeparatorReplacesThePoint) {
    rtl::SetDecimalSeparator(',');
    EXPECT_EQ(rtl::StrToFloat("2,5"), 2.5L);
    EXPECT_EQ(rtl::StrToFloat(",5"), 0.5L);
    EXPECT_EQ(rtl::StrToFloat("5,"), 5.0L);
    EXPECT_EQ(rtl::StrToFloat(","), 0.0L);
    EXPECT_EQ(rtl::StrToFloat(" 1,5e1 "), 15.0L);
    EXPECT_EQ(Bits(rtl::StoreDouble(rtl::StrToFloat("2,66666666666667"))), 0x400555555555555DU);
    EXPECT_THROW(rtl::StrToFloat("2.5"), EConvertError);
    EXPECT_THROW(rtl::StrToFloat("."), EConvertError);
    // The second comma makes this invalid. A comma is the decimal separator here and does not
    // group thousands.
    EXPECT_THROW(rtl::StrToFloat("1,000,000"), EConvertError);
}

// ---- StoreDouble ----

TEST_F(ConversionsTest, StoreDoubleOverflowsOnlyPastTheDoubleRange) {
    // Caught by hand, since EXPECT_THROW would check the type but not the message or the class
    // name.
    try {
        rtl::StoreDouble(rtl::StrToFloat("1e400"));
        ADD_FAILURE() << "no exception";
    } catch (const rtl::EOverflow& e) {
        EXPECT_EQ(e.Message(), "Floating point overflow");
        EXPECT_EQ(e.ClassName(), "EOverflow");
    }
    // EXPECT_THROW also accepts a class derived from the one it names, so this checks that an
    // overflow can be caught as EMathError.
    EXPECT_THROW(rtl::StoreDouble(-1e400L), rtl::EMathError);
    // Round to nearest: just under half an ulp above the largest double still rounds down.
    constexpr double kMax = std::numeric_limits<double>::max();
    // The digits after the thirteen f's decide the rounding. 7fe is just under the halfway digit
    // 8, so the value rounds down to kMax. Exactly halfway, as in the EXPECT_THROW below, the tie
    // goes to the even neighbour 2^1024, which a double cannot hold.
    EXPECT_EQ(rtl::StoreDouble(0x1.fffffffffffff7fep1023L), kMax);
    EXPECT_EQ(rtl::StoreDouble(-0x1.fffffffffffff7fep1023L), -kMax);
    EXPECT_THROW(rtl::StoreDouble(0x1.fffffffffffff8p1023L), rtl::EOverflow);
}

TEST_F(ConversionsTest, StoreDoublePassesNonFiniteAndTinyValues) {
    // Infinity and NaN are already special before the narrowing, so they must pass through and not
    // count as an overflow.
    constexpr long double kInf = std::numeric_limits<long double>::infinity();
    EXPECT_EQ(rtl::StoreDouble(kInf), std::numeric_limits<double>::infinity());
    EXPECT_EQ(rtl::StoreDouble(-kInf), -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(rtl::StoreDouble(std::numeric_limits<long double>::quiet_NaN())));
    const double subnormal = rtl::StoreDouble(rtl::StrToFloat("1e-320"));
    EXPECT_EQ(std::fpclassify(subnormal), FP_SUBNORMAL);
    // Subnormal doubles lie about 4.9e-324 apart, so the tolerance allows two such steps.
    EXPECT_NEAR(subnormal, 1e-320, 1e-323);
    // 1e-400 is nonzero in extended precision but far below the smallest double. Underflow gives
    // zero without an exception.
    EXPECT_EQ(rtl::StoreDouble(rtl::StrToFloat("1e-400")), 0.0);
}

// ---- StrToInt / TryStrToInt ----

struct IntCase {
    std::string_view text;
    std::optional<std::int32_t> value;
};

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Leading spaces are allowed but trailing ones are not, unlike in StrToFloat. A hex prefix takes
// no sign, and its digits fill 32 bits as two's complement: $80000000 is the minimum and $FFFFFFFF
// is -1. Leading zeros do not count toward the width, and "010" is decimal ten, not octal.
const IntCase kIntegerTexts[] = {
    {"10000", 10000},
    {"0", 0},
    {"-0", 0},
    {"+7", 7},
    {"-7", -7},
    {" 12", 12},
    {"   -12", -12},
    {"12 ", std::nullopt},
    {"1 2", std::nullopt},
    {"\t12", std::nullopt},
    {"", std::nullopt},
    {" ", std::nullopt},
    {"+", std::nullopt},
    {"-", std::nullopt},
    {"+-1", std::nullopt},
    {"- 1", std::nullopt},
    {"1.0", std::nullopt},
    {"1e3", std::nullopt},
    {"08", 8},
    {"010", 10},
    {"000000000000010", 10},
    {"2147483647", kMax},
    {"2147483648", std::nullopt},
    {"-2147483648", kMin},
    {"-2147483649", std::nullopt},
    {"99999999999999999999999", std::nullopt},
    {"$10", 16},
    {"0x10", 16},
    {"0X10", 16},
    {"x10", 16},
    {"X10", 16},
    {"  $1F", 31},
    {"$aBcD", 0xABCD},
    {"0xabcdef", 0xABCDEF},
    {"$7FFFFFFF", kMax},
    {"$80000000", kMin},
    {"$FFFFFFFF", -1},
    {"$ffffffff", -1},
    {"$0000000000000010", 16},
    {"$100000000", std::nullopt},
    {"$", std::nullopt},
    {"0x", std::nullopt},
    {"x", std::nullopt},
    {"$ 1", std::nullopt},
    {"$1 ", std::nullopt},
    {"$G", std::nullopt},
    {"0x1G", std::nullopt},
    {"0x-1", std::nullopt},
    {"-0x10", std::nullopt},
    {"+$10", std::nullopt},
    {"-$10", std::nullopt},
    {"00x10", std::nullopt},
    {"$$10", std::nullopt},
};

TEST_F(ConversionsTest, IntegerTextsFollowTheRule) {
    for (const IntCase& c : kIntegerTexts) {
        SCOPED_TRACE("text '" + std::string(c.text) + "'");
        // A marker that no row expects, so a write by a failed conversion shows up.
        std::int32_t tried = 12345;
        const bool converted = rtl::TryStrToInt(c.text, tried);
        EXPECT_EQ(converted, c.value.has_value());
        if (c.value) {
            EXPECT_EQ(tried, *c.value);
            EXPECT_EQ(rtl::StrToInt(c.text), *c.value);
        } else {
            EXPECT_EQ(tried, 12345) << "a failed conversion must not write the value";
            EXPECT_THROW(rtl::StrToInt(c.text), EConvertError);
        }
    }
}

TEST_F(ConversionsTest, IntegerErrorQuotesTheWholeText) {
    // The last text is well formed but one above the maximum. It must give the same message as a
    // malformed one.
    for (const char* text : {"", "12 ", " $", "2147483648"}) {
        SCOPED_TRACE(text);
        try {
            rtl::StrToInt(text);
            ADD_FAILURE() << "no exception";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "'" + std::string(text) + "' is not a valid integer value");
        }
    }
}

// ---- FloatToStr / IntToStr ----

struct FormatCase {
    long double value;
    const char* text;  // written with "."; the test swaps in the separator
};

const FormatCase kFormatCases[] = {
    {10.0L, "10"},
    {28.0L, "28"},
    {1.0L, "1"},
    {100.0L, "100"},
    {-1.0L, "-1"},
    {8.0 / 3.0, "2.66666666666667"},
    {0.1, "0.1"},
    {0.1 + 0.2, "0.3"},
    {-0.5, "-0.5"},
    {1234.5678, "1234.5678"},
    {1.23456789012345678L, "1.23456789012346"},
    {1e14L, "100000000000000"},
    {123456789012345.0L, "123456789012345"},
    {999999999999999.0L, "999999999999999"},
    {999999999999999.9L, "1E15"},
    {1e15L, "1E15"},
    {1e20L, "1E20"},
    {1.5e-7L, "1.5E-7"},
    {-2.5e300L, "-2.5E300"},
    {1e4000L, "1E4000"},
    {1e-4000L, "1E-4000"},
    {1.2345e-30L, "1.2345E-30"},
    {0.00001L, "0.00001"},
    {0.000015L, "0.000015"},
    {0.0000099999L, "9.9999E-6"},
    {0.0000099999999999999999L, "0.00001"},
    {0.0L, "0"},
    {-0.0L, "0"},
    {std::numeric_limits<long double>::infinity(), "INF"},
    {-std::numeric_limits<long double>::infinity(), "-INF"},
    {std::numeric_limits<long double>::quiet_NaN(), "NAN"},
};

TEST_F(ConversionsTest, FloatToStrUsesGeneralFormatWithTheSeparator) {
    for (const char separator : {'.', ','}) {
        rtl::SetDecimalSeparator(separator);
        for (const FormatCase& c : kFormatCases) {
            std::string expected = c.text;
            std::replace(expected.begin(), expected.end(), '.', separator);
            SCOPED_TRACE(expected);
            EXPECT_EQ(rtl::FloatToStr(c.value), expected);
        }
    }
}

// The fields show FloatToStr and read back with StrToFloat in either separator.
TEST_F(ConversionsTest, FloatTextReadsBack) {
    for (const char separator : {'.', ','}) {
        rtl::SetDecimalSeparator(separator);
        for (const double value : {8.0 / 3.0, 0.1, -123.456, 1e-300, 6.02214076e23}) {
            const std::string text = rtl::FloatToStr(value);
            SCOPED_TRACE(text);
            // Fifteen digits leave a relative error of at most 5e-15, so 1e-14 leaves room while
            // still catching a wrong last digit or two.
            EXPECT_NEAR(rtl::StoreDouble(rtl::StrToFloat(text)), value, std::fabs(value) * 1e-14);
        }
    }
}

TEST_F(ConversionsTest, IntToStrWritesPlainDecimal) {
    const struct {
        std::int32_t value;
        const char* text;
    } cases[] = {
        {0, "0"}, {10000, "10000"}, {-1, "-1"}, {kMax, "2147483647"}, {kMin, "-2147483648"}};
    for (const auto& c : cases) {
        EXPECT_EQ(rtl::IntToStr(c.value), c.text);
    }
}

// ---- The user's separator ----

// Sets LC_ALL for one test and puts back what was there.
class LocaleEnvironmentTest : public ConversionsTest {
  protected:
    void SetUp() override {
        // The base version is hidden by this override and must be called explicitly, or the
        // separator would not be saved.
        ConversionsTest::SetUp();
        if (const char* old = std::getenv("LC_ALL")) {
            // Copied, because the pointer from getenv may become invalid once setenv changes the
            // variable.
            saved_ = old;
        }
    }
    void TearDown() override {
        // An empty optional means the variable was not set. Setting it to an empty text instead
        // would leave a different environment behind.
        if (saved_) {
            setenv("LC_ALL", saved_->c_str(), 1);
        } else {
            unsetenv("LC_ALL");
        }
        ConversionsTest::TearDown();
    }
    // A failed ASSERT returns from this helper alone; the calling test goes on.
    static void SetLcAll(const char* name) { ASSERT_EQ(setenv("LC_ALL", name, 1), 0); }

  private:
    std::optional<std::string> saved_;
};

// The locale tests must run everywhere, so a machine without the locale fails them.
constexpr const char* kNoGermanLocale =
    "de_DE.UTF-8 is not generated (package locales; scripts/install-deps.sh test)";

bool LocaleInstalled(const char* name) {
    // Asks for the locale as a separate object, so the test for its presence leaves the process
    // locale untouched.
    const locale_t locale = newlocale(LC_NUMERIC_MASK, name, locale_t{});
    if (locale == locale_t{}) {
        return false;
    }
    freelocale(locale);
    return true;
}

TEST_F(LocaleEnvironmentTest, FallsBackToPoint) {
    // Two locales that use a point, and one name that is not expected to exist, for the fallback.
    for (const char* name : {"C", "POSIX", "xx_NOWHERE.UTF-8"}) {
        SCOPED_TRACE(name);
        SetLcAll(name);
        EXPECT_EQ(rtl::LocaleDecimalSeparator(), '.');
    }
}

TEST_F(LocaleEnvironmentTest, GermanLocaleGivesComma) {
    // Checked first, since an absent locale would otherwise show up as a puzzling '.' in place of
    // the comma.
    ASSERT_TRUE(LocaleInstalled("de_DE.UTF-8")) << kNoGermanLocale;
    SetLcAll("de_DE.UTF-8");
    // A null name queries without changing anything. The copy is needed because later setlocale
    // calls may overwrite the returned text.
    const std::string before = setlocale(LC_NUMERIC, nullptr);
    EXPECT_EQ(rtl::LocaleDecimalSeparator(), ',');
    EXPECT_EQ(setlocale(LC_NUMERIC, nullptr), before) << "the process locale must not change";
}

// Qt sets the C locale from the environment; the conversions must not follow it.
TEST_F(ConversionsTest, ProcessLocaleDoesNotChangeTheText) {
    const std::string before = setlocale(LC_ALL, nullptr);
    // A failed setlocale changes nothing, so leaving the test here needs no restoring.
    ASSERT_NE(setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << kNoGermanLocale;
    const std::string text = rtl::FloatToStr(2.5L);
    const long double value = rtl::StrToFloat("2.5");
    // The old locale returns before the checks, so these and later tests run under it.
    setlocale(LC_ALL, before.c_str());
    EXPECT_EQ(text, "2.5");
    EXPECT_EQ(value, 2.5L);
}

}  // namespace
