/*
 * Checks that the text written for a double reads back to the same bits and that printf finds no
 * shorter one. A table fixes the exact spelling of chosen values, and a marked buffer shows where
 * writing stops. Random values then go through the same read-back check, and a smaller sample is
 * measured against the shortest printf text in scientific and, where it can be short, fixed
 * notation. The generators have fixed seeds, so a failure repeats on the next run.
 */
#include "render/pictures/shortest_double.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <string_view>

namespace {

using render::ShortestText;

// Comparing bits tells -0.0 from 0.0, which == treats as equal, so a lost minus sign is noticed.
std::uint64_t Bits(double d) {
    return std::bit_cast<std::uint64_t>(d);
}

// The text read back with the standard parser, which must take all of it.
testing::AssertionResult ReadsBackExactly(double value) {
    const std::string text = ShortestText(value);
    double back = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), back);
    // from_chars succeeds on a valid prefix, so the end pointer must be checked too: \"1.5x\"
    // would otherwise pass as 1.5.
    if (error != std::errc() || end != text.data() + text.size()) {
        return testing::AssertionFailure() << "\"" << text << "\" does not parse whole";
    }
    if (Bits(back) != Bits(value)) {
        return testing::AssertionFailure() << "\"" << text << "\" reads back as bits " << std::hex
                                           << Bits(back) << ", not " << Bits(value);
    }
    if (text.size() > render::kShortestTextCapacity) {
        return testing::AssertionFailure() << "\"" << text << "\" is longer than the capacity";
    }
    return testing::AssertionSuccess();
}

// The shortest text printf gives that reads back to `value`, trying precisions from 0 up in
// `format` ("%.*e" or "%.*f").
std::string ShortestPrintf(const char* format, double value, int maxPrecision) {
    // Each further precision adds a digit, so the first text that reads back is the shortest in
    // this format. For 0.1 in \"%.*f\", precision 0 gives \"0\", which fails, and precision 1
    // gives \"0.1\".
    for (int precision = 0; precision <= maxPrecision; ++precision) {
        char text[400];
        std::snprintf(text, sizeof text, format, precision, value);
        double back = 0;
        std::from_chars(text, text + std::char_traits<char>::length(text), back);
        if (Bits(back) == Bits(value)) {
            return text;
        }
    }
    return {};
}

TEST(ShortestText, TextsOfTheCasesThatMatter) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {0.1, "0.1"},
        {-12.5, "-12.5"},
        {1.0 / 3.0, "0.3333333333333333"},
        {2.0 / 3.0, "0.6666666666666666"},
        {1e300, "1e+300"},
        {-1e-300, "-1e-300"},
        {123456789.0, "123456789"},
        {DBL_MAX, "1.7976931348623157e+308"},
        {-DBL_MAX, "-1.7976931348623157e+308"},
        {DBL_MIN, "2.2250738585072014e-308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {std::bit_cast<double>(std::uint64_t{0x000FFFFFFFFFFFFF}), "2.225073858507201e-308"},
        {8.0 / 3.0, "2.6666666666666665"},
        {std::bit_cast<double>(std::uint64_t{0x400555555555555D}), "2.66666666666667"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShortestText(c.value), c.text) << "bits " << std::hex << Bits(c.value);
        EXPECT_TRUE(ReadsBackExactly(c.value));
    }
}

TEST(ShortestText, WriteShortestEndsWhereTheTextEnds) {
    // The extra character keeps *end readable even when the text fills the whole capacity. Finding
    // '#' there shows that neither a terminator nor anything else was written past the text.
    char buffer[render::kShortestTextCapacity + 1];
    std::fill(std::begin(buffer), std::end(buffer), '#');
    const char* end = render::WriteShortest(buffer, -DBL_MAX);
    EXPECT_EQ(std::string(static_cast<const char*>(buffer), end), "-1.7976931348623157e+308");
    EXPECT_EQ(*end, '#');
}

// Every kind of finite double: random bit patterns cover all exponents, denormals included.
TEST(ShortestText, RandomBitPatternsReadBackToTheSameBits) {
    std::mt19937_64 random(20240611);
    int checked = 0;
    for (int i = 0; i < 3'000'000; ++i) {
        const double value = std::bit_cast<double>(random());
        // Infinities and NaNs have one exponent out of 2048, so about 1,465 of the 3,000,000
        // patterns are skipped, well within what the final count allows.
        if (!std::isfinite(value)) {
            continue;
        }
        ASSERT_TRUE(ReadsBackExactly(value));
        ++checked;
    }
    EXPECT_GT(checked, 2'900'000);
}

// Shortest: neither printf's scientific nor its fixed notation has a shorter text that reads
// back (fixed only where it can be short).
TEST(ShortestText, NoShorterTextReadsBack) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> exponent(-7, 18);
    for (int i = 0; i < 20'000; ++i) {
        // Every other value in the range where the fixed notation can win.
        const double value = i % 2 == 0
                                 ? std::bit_cast<double>(random())
                                 : std::pow(10.0, exponent(random)) * (random() % 2 ? 1 : -1);
        if (!std::isfinite(value)) {
            continue;
        }
        const std::string text = ShortestText(value);
        const std::string scientific = ShortestPrintf("%.*e", value, 17);
        ASSERT_LE(text.size(), scientific.size()) << text << " could be " << scientific;
        // The fixed text of 1e300 would need 301 digits, so only this range is worth trying. At
        // 1e-7 the first digit is in the seventh decimal place, and 30 places leave room for the
        // 17 digits that identify any double.
        if (std::fabs(value) >= 1e-7 && std::fabs(value) < 1e18) {
            const std::string fixed = ShortestPrintf("%.*f", value, 30);
            ASSERT_LE(text.size(), fixed.size()) << text << " could be " << fixed;
        }
    }
}

}  // namespace
