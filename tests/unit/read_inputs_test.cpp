#include "render/read_inputs.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "rtl/conversions.h"
#include "rtl/exceptions.h"

namespace {

using render::FieldTexts;
using render::WorkingValues;

class ReadRenderInputsTest : public testing::Test {
  protected:
    void SetUp() override { rtl::SetDecimalSeparator('.'); }
    void TearDown() override { rtl::SetDecimalSeparator('.'); }

    render::RenderInputs Read(const FieldTexts& texts) {
        return render::ReadRenderInputs(texts, settings, values,
                                        [this](const std::string& m) { reports.push_back(m); });
    }

    // What the fields hold after the main window's creation.
    FieldTexts Initial() {
        WorkingValues fresh;
        fresh.WorkingParams = render::DefaultParams;
        return render::CreationFieldTexts(fresh);
    }

    // Values that no field of a test holds, to see which ones a reading leaves alone.
    WorkingValues values{{-1.0, -2.0, -3.0, -4}, -5.0, -6, -7};
    render::ControlSettings settings;
    std::vector<std::string> reports;
};

TEST_F(ReadRenderInputsTest, InitialFieldsReadAsTheDefaultsWithTheRoundedC) {
    const FieldTexts texts = Initial();
    EXPECT_EQ(texts.a, "10");
    EXPECT_EQ(texts.b, "28");
    EXPECT_EQ(texts.c, "2.66666666666667");
    EXPECT_EQ(texts.Count, "10000");
    EXPECT_EQ(texts.Scaling, "1");
    EXPECT_EQ(texts.OffsetTop, "0");
    EXPECT_EQ(texts.OffsetLeft, "0");

    const auto inputs = Read(texts);
    EXPECT_FALSE(inputs.failed);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(values.WorkingParams.a, 10.0);
    EXPECT_EQ(values.WorkingParams.b, 28.0);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(values.WorkingParams.c), 0x400555555555555Du);
    EXPECT_NE(values.WorkingParams.c, render::DefaultParams.c);
    EXPECT_EQ(values.WorkingParams.Count, 10000);
    EXPECT_EQ(values.PixelScale, 1.0);
    EXPECT_EQ(values.OffsetTop, 0);
    EXPECT_EQ(values.OffsetLeft, 0);
}

TEST_F(ReadRenderInputsTest, FirstFailingFieldIsReportedAndEndsTheReading) {
    struct Case {
        std::string FieldTexts::*field;
        const char* text;
        const char* message;
        int storedBefore;  // how many fields, in reading order, were stored
    } cases[] = {
        {&FieldTexts::a, "abc", "'abc' is not a valid floating point value", 0},
        {&FieldTexts::b, "", "'' is not a valid floating point value", 1},
        {&FieldTexts::c, "2,5", "'2,5' is not a valid floating point value", 2},
        {&FieldTexts::Count, "12 ", "'12 ' is not a valid integer value", 3},
        {&FieldTexts::Scaling, " - ", "' - ' is not a valid floating point value", 4},
        {&FieldTexts::OffsetTop, "1.5", "'1.5' is not a valid integer value", 5},
        {&FieldTexts::OffsetLeft, "0x", "'0x' is not a valid integer value", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        values = {{-1.0, -2.0, -3.0, -4}, -5.0, -6, -7};
        reports.clear();
        FieldTexts texts{"11", "29", "3", "500", "2", "8", "9"};
        texts.*c.field = c.text;
        // A later field that would also fail is never read.
        if (c.field != &FieldTexts::OffsetLeft) {
            texts.OffsetLeft = "also wrong";
        }
        const auto inputs = Read(texts);
        EXPECT_TRUE(inputs.failed);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0], c.message);

        const bool stored[] = {values.WorkingParams.a == 11.0, values.WorkingParams.b == 29.0,
                               values.WorkingParams.c == 3.0,  values.WorkingParams.Count == 500,
                               values.PixelScale == 2.0,       values.OffsetTop == 8,
                               values.OffsetLeft == 9};
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(stored[i], i < c.storedBefore) << "field " << i;
        }
    }
}

TEST_F(ReadRenderInputsTest, OverflowOnStoreIsNotAConversionError) {
    const FieldTexts texts{"10", "1e400", "3", "77", "1", "0", "0"};
    try {
        Read(texts);
        FAIL() << "no failure";
    } catch (const rtl::EOverflow& e) {
        EXPECT_STREQ(e.what(), "Floating point overflow");
    }
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(values.WorkingParams.a, 10.0);
    EXPECT_EQ(values.WorkingParams.b, -2.0);    // the failing store kept the old value
    EXPECT_EQ(values.WorkingParams.Count, -4);  // later fields not read
}

TEST_F(ReadRenderInputsTest, SettingsAreHandedOnWhetherOrNotAFieldFailed) {
    settings = {gfx::RGB(1, 2, 3), gfx::RGB(4, 5, 6), 2, 1, -3};
    for (const char* a : {"1", "x"}) {
        FieldTexts texts = Initial();
        texts.a = a;
        const auto inputs = Read(texts);
        EXPECT_EQ(inputs.failed, std::string(a) == "x");
        EXPECT_EQ(inputs.foreground, gfx::RGB(1, 2, 3));
        EXPECT_EQ(inputs.background, gfx::RGB(4, 5, 6));
        EXPECT_EQ(inputs.plane, 2);
        EXPECT_FALSE(inputs.dots);
        EXPECT_EQ(inputs.thickness, -3);
    }
    settings.typeIndex = 0;
    EXPECT_TRUE(Read(Initial()).dots);
    settings.typeIndex = -1;  // any index but 0 draws a line
    EXPECT_FALSE(Read(Initial()).dots);
}

TEST_F(ReadRenderInputsTest, DefaultsPutTheWorkingCountBack) {
    WorkingValues working;
    working.WorkingParams = render::DefaultParams;
    EXPECT_EQ(render::DefaultFieldTexts(working).Count, "10000");

    FieldTexts texts = Initial();
    texts.Count = "500";
    render::ReadRenderInputs(texts, settings, working, nullptr);
    texts.a = "broken";  // a failure before the Count field keeps the last count read
    texts.Count = "600";
    render::ReadRenderInputs(texts, settings, working, nullptr);

    working.PixelScale = 99.0;
    working.OffsetLeft = 5;
    const FieldTexts defaults = render::DefaultFieldTexts(working);
    EXPECT_EQ(defaults.a, "10");
    EXPECT_EQ(defaults.b, "28");
    EXPECT_EQ(defaults.c, "2.66666666666667");
    EXPECT_EQ(defaults.Count, "500");
    EXPECT_EQ(defaults.Scaling, "1");
    EXPECT_EQ(defaults.OffsetTop, "0");
    EXPECT_EQ(defaults.OffsetLeft, "0");
}

TEST_F(ReadRenderInputsTest, CommaLocaleShowsAndReadsItsOwnSeparator) {
    rtl::SetDecimalSeparator(',');
    const FieldTexts texts = Initial();
    EXPECT_EQ(texts.c, "2,66666666666667");
    Read(texts);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(values.WorkingParams.c), 0x400555555555555Du);

    FieldTexts dotted = texts;
    dotted.c = "2.5";
    EXPECT_TRUE(Read(dotted).failed);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "'2.5' is not a valid floating point value");
}

}  // namespace
