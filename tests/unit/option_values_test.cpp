// Options given as values rather than texts (the Python module's keywords): each sets what its
// text sets and is refused in the same words, and a run that makes arrays rather than files is
// checked by what it makes.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "run/option_reader.h"
#include "run/settings/option_table.h"
#include "run/settings/settings.h"

namespace {

using run::OptionNumber;
using run::OptionValue;
using Numbers = std::vector<OptionNumber>;

run::OptionReader MakeReader(char separator = '.') {
    run::RenderSettings initial = run::InitialSettings();
    // The separator goes into the settings before the reader is built from them, so that the
    // reader has it from the first option on.
    initial.decimalSeparator = separator;
    return run::OptionReader(initial,
                             [](const std::string&) { return std::vector<render::PngText>{}; });
}

// The name is written without dashes and must be in the table, since the result of FindOption is
// used unchecked. Values and texts go in under the same main spelling, which makes their error
// messages comparable.
void Give(run::OptionReader& reader, std::string_view name, const OptionValue& value) {
    const run::OptionEntry& entry = *run::FindOption(name);
    reader.Set(entry, run::MainSpelling(entry), value);
}

// Makes has to come before Finish, which otherwise refuses a run without an output. Finish
// consumes the reader, so it is taken by value and callers move theirs in.
run::RunOptions Made(run::OptionReader reader, const run::MadeOutputs& made = {}) {
    reader.Makes(made);
    return std::move(reader).Finish();
}

// The message of the value's refusal, or "" when it was taken.
std::string Refusal(std::string_view name, const OptionValue& value) {
    run::OptionReader reader = MakeReader();
    try {
        // Both steps are inside the try, because a value may be refused when it is set or only
        // when the options are checked together. Exceptions other than UsageError pass through and
        // fail the test.
        Give(reader, name, value);
        static_cast<void>(Made(std::move(reader)));
    } catch (const run::UsageError& error) {
        return error.what();
    }
    return "";
}

struct ValueCase {
    std::string_view name;
    OptionValue value;
    std::string text;
};

class ValueAsText : public testing::TestWithParam<ValueCase> {};

TEST_P(ValueAsText, SetsWhatItsTextSets) {
    const ValueCase& c = GetParam();
    run::OptionReader byValue = MakeReader();
    run::OptionReader byText = MakeReader();
    Give(byValue, c.name, c.value);
    Give(byText, c.name, c.text);
    const run::RunOptions value = Made(std::move(byValue));
    const run::RunOptions text = Made(std::move(byText));
    // Every setting is compared, not just the one given, so a value that also changes another
    // setting is noticed. The memory limit and the jobs are members of the options outside the
    // settings and are compared on their own.
    for (const std::string_view name : run::SettingNames()) {
        EXPECT_EQ(run::SettingText(value.settings, name), run::SettingText(text.settings, name))
            << name;
    }
    EXPECT_EQ(value.maxMemory, text.maxMemory);
    EXPECT_EQ(value.jobs, text.jobs);
}

// The written type decides what the reader receives: std::int64_t{3} is an integer, 0.25 a double.
// A list may mix both, as in 35.5 and -65, and doubles without a fraction match texts without one:
// 1.0, 2.0, 3.0 and "1,2,3".
INSTANTIATE_TEST_SUITE_P(
    Values, ValueAsText,
    testing::Values(ValueCase{"gamma", 0.25, "0.25"}, ValueCase{"exposure", std::int64_t{3}, "3"},
                    ValueCase{"aa", std::int64_t{3}, "3"}, ValueCase{"depth", std::int64_t{8}, "8"},
                    ValueCase{"fg", gfx::RGB(255, 128, 0), "#FF8000"},
                    ValueCase{"size", Numbers{std::int64_t{64}, std::int64_t{48}}, "64x48"},
                    ValueCase{"view", Numbers{35.5, std::int64_t{-65}}, "35.5,-65"},
                    ValueCase{"view", Numbers{1.0, 2.0, 3.0}, "1,2,3"},
                    ValueCase{"a", 12.5, "12.5"}, ValueCase{"scale", 0.1, "0.1"},
                    ValueCase{"count", std::int64_t{5000}, "5000"},
                    ValueCase{"thickness", std::int64_t{3}, "3"},
                    ValueCase{"max-memory", std::int64_t{65536}, "65536"},
                    ValueCase{"jobs", std::int64_t{3}, "3"},
                    ValueCase{"plane", std::string("z-y"), "z-y"}));

class RefusedValue : public testing::TestWithParam<ValueCase> {};

TEST_P(RefusedValue, IsRefusedInTheWordsOfItsText) {
    const ValueCase& c = GetParam();
    const std::string message = Refusal(c.name, c.value);
    // Needed before the comparison: if both forms were accepted, two empty messages would be equal
    // and the test would pass.
    EXPECT_NE(message, "");
    EXPECT_EQ(message, Refusal(c.name, c.text));
}

// Several values lie just past a limit: 1 << 31 is 2147483648, one more than a signed 32-bit
// integer holds. The sizes fail in different ways: a zero width, a missing height and a fraction.
INSTANTIATE_TEST_SUITE_P(
    Values, RefusedValue,
    testing::Values(ValueCase{"gamma", -0.5, "-0.5"}, ValueCase{"gamma", std::int64_t{0}, "0"},
                    ValueCase{"aa", std::int64_t{9}, "9"},
                    ValueCase{"depth", std::int64_t{12}, "12"},
                    ValueCase{"size", Numbers{std::int64_t{0}, std::int64_t{5}}, "0x5"},
                    ValueCase{"size", Numbers{std::int64_t{64}}, "64"},
                    ValueCase{"size", Numbers{1.5, std::int64_t{5}}, "1.5x5"},
                    ValueCase{"view", Numbers{std::int64_t{35}}, "35"},
                    ValueCase{"trajectories", std::int64_t{1} << 31, "2147483648"},
                    ValueCase{"jobs", std::int64_t{0}, "0"},
                    ValueCase{"max-memory", std::int64_t{-1}, "-1"},
                    ValueCase{"plane", std::int64_t{1}, "1"}));

TEST(OptionValues, ADoubleInADecimalFieldIsTheTextTheFieldReadsBack) {
    run::OptionReader reader = MakeReader(',');
    Give(reader, "a", 0.1);
    Give(reader, "c", 8.0 / 3.0);
    const run::RunOptions options = Made(std::move(reader));
    EXPECT_EQ(options.settings.fields.a, "0,1");
    // These 17 digits are what it takes to read back the same double; 2,66666666666667 would give
    // another one. For 0.1 the short text is enough.
    EXPECT_EQ(options.settings.fields.c, "2,6666666666666665");
}

TEST(OptionValues, AnOptionOfTextsOnlyTakesNoOtherValue) {
    run::OptionReader reader = MakeReader();
    EXPECT_THROW(Give(reader, "fit", 0.1), std::invalid_argument);
    // The same reader goes on after the exception, so a rejected value must leave it usable.
    Give(reader, "fit", std::string("0.1"));
    EXPECT_TRUE(Made(std::move(reader)).fitMargin.has_value());
}

// What a run makes stands in for -o, --counts and --points in every check that looks at them.
TEST(MadeOutputs, AreCheckedAsTheFilesTheyStandFor) {
    const auto refusal = [](std::string_view type, std::int64_t depth, std::int64_t trajectories,
                            const run::MadeOutputs& made) -> std::string {
        run::OptionReader reader = MakeReader();
        Give(reader, "type", std::string(type));
        Give(reader, "depth", depth);
        Give(reader, "trajectories", trajectories);
        try {
            static_cast<void>(Made(std::move(reader), made));
        } catch (const run::UsageError& error) {
            return error.what();
        }
        return "";
    };
    using K = run::OutputKind;
    EXPECT_EQ(refusal("density", 16, 1, {K::Png, true, false}), "");
    // The text varies after the option's name, so only the beginning is compared: rfind from
    // position 0 finds the prefix there or not at all.
    EXPECT_EQ(refusal("density", 16, 1, {K::Bmp, false, false}).rfind("--depth: ", 0), 0u);
    EXPECT_EQ(refusal("dots", 8, 1, {K::Png, true, false}),
              "--counts: only a density image (--type density) has counts");
    EXPECT_EQ(refusal("density", 8, 2, {K::Png, false, true}),
              "--points: the points of one trajectory only; leave --trajectories at 1");
    // The same two trajectories are accepted once no points are made, so the refusal above comes
    // from the points.
    EXPECT_EQ(refusal("density", 8, 2, {K::Png, false, false}), "");

    // Two readers are needed because Made uses up the one it gets. The option takes no value,
    // hence the empty text, and it is refused unless points are made.
    run::OptionReader pixels = MakeReader();
    pixels.Apply(*run::FindOption("points-pixels"), "--points-pixels", "");
    run::OptionReader withPoints = MakeReader();
    withPoints.Apply(*run::FindOption("points-pixels"), "--points-pixels", "");
    EXPECT_THROW(static_cast<void>(Made(std::move(pixels))), run::UsageError);
    EXPECT_TRUE(Made(std::move(withPoints), {K::Png, false, true}).pointsWithPixels);
}

TEST(MadeOutputs, WithoutThemAnOutputIsStillWanted) {
    run::OptionReader reader = MakeReader();
    EXPECT_THROW(static_cast<void>(std::move(reader).Finish()), run::UsageError);
}

}  // namespace
