/*
 * Turns the texts of the input fields into working values and then into a render request, and
 * checks both directions, since default texts are also made from working values. Reading goes
 * through the fields in a fixed order, stores each value as it is converted and stops at the first
 * that fails, so the values before it are new and those after it are old. The fixture holds the
 * values, settings and separator that the tests share. The decimal separator exists twice: a
 * process-wide setting used when texts are made, and an argument used when they are read.
 */
#include "render/engine/read_inputs.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "rtl/conversions.h"
#include "rtl/exceptions.h"

namespace {

using render::FieldTexts;
using render::WorkingValues;

class ReadRenderInputsTest : public testing::Test {
  protected:
    // The separator is global to the process. Setting it before and after each test keeps a comma
    // chosen in one test from changing the texts in the next.
    void SetUp() override { rtl::SetDecimalSeparator('.'); }
    void TearDown() override { rtl::SetDecimalSeparator('.'); }

    // Reads with the fixture's own separator, not the process-wide one, so a test can make the two
    // differ. Results land in values and stay there for later reads in the same test.
    render::ReadOutcome Read(const FieldTexts& texts) {
        return render::ReadRenderInputs(texts, separator, values);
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
    char separator = '.';
};

using Status = render::ReadOutcome::Status;

TEST_F(ReadRenderInputsTest, InitialFieldsReadAsTheDefaultsWithTheRoundedC) {
    const FieldTexts texts = Initial();
    EXPECT_EQ(texts.a, "10");
    EXPECT_EQ(texts.b, "28");
    EXPECT_EQ(texts.c, "2.66666666666667");
    EXPECT_EQ(texts.Count, "10000");
    EXPECT_EQ(texts.Scaling, "1");
    EXPECT_EQ(texts.OffsetTop, "0");
    EXPECT_EQ(texts.OffsetLeft, "0");

    const auto outcome = Read(texts);
    EXPECT_EQ(outcome.status, Status::Read);
    EXPECT_TRUE(outcome.AllRead());
    EXPECT_TRUE(outcome.message.empty());
    EXPECT_EQ(values.WorkingParams.a, 10.0);
    EXPECT_EQ(values.WorkingParams.b, 28.0);
    // The default c is shown with 15 significant digits, and reading that text back gives a
    // slightly larger double. A render from untouched fields therefore uses another c than
    // DefaultParams holds.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(values.WorkingParams.c), 0x400555555555555Du);
    EXPECT_NE(values.WorkingParams.c, render::DefaultParams.c);
    EXPECT_EQ(values.WorkingParams.Count, 10000);
    EXPECT_EQ(values.PixelScale, 1.0);
    EXPECT_EQ(values.OffsetTop, 0);
    EXPECT_EQ(values.OffsetLeft, 0);
}

TEST_F(ReadRenderInputsTest, FirstFailingFieldIsNamedAndEndsTheReading) {
    struct Case {
        // A pointer to a member lets the table name the field to spoil, so one loop body serves
        // all seven fields.
        std::string FieldTexts::*field;
        render::Field named;
        const char* text;
        const char* message;
        int storedBefore;  // how many fields, in reading order, were stored
    } cases[] = {
        {&FieldTexts::a, render::Field::a, "abc", "'abc' is not a valid floating point value", 0},
        {&FieldTexts::b, render::Field::b, "", "'' is not a valid floating point value", 1},
        {&FieldTexts::c, render::Field::c, "2,5", "'2,5' is not a valid floating point value", 2},
        {&FieldTexts::Count, render::Field::Count, "12 ", "'12 ' is not a valid integer value", 3},
        {&FieldTexts::Scaling, render::Field::Scaling, " - ",
         "' - ' is not a valid floating point value", 4},
        {&FieldTexts::OffsetTop, render::Field::OffsetTop, "1.5",
         "'1.5' is not a valid integer value", 5},
        {&FieldTexts::OffsetLeft, render::Field::OffsetLeft, "0x",
         "'0x' is not a valid integer value", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The previous case stored some fields, so the marker values must be put back or those
        // fields would look stored again.
        values = {{-1.0, -2.0, -3.0, -4}, -5.0, -6, -7};
        FieldTexts texts{"11", "29", "3", "500", "2", "8", "9"};
        texts.*c.field = c.text;
        // A later field that would also fail is never read.
        if (c.field != &FieldTexts::OffsetLeft) {
            // Two fields are now wrong. If reading went on after the first failure, the outcome
            // would name OffsetLeft or carry its message.
            texts.OffsetLeft = "also wrong";
        }
        const auto outcome = Read(texts);
        EXPECT_EQ(outcome.status, Status::NotConverted);
        EXPECT_FALSE(outcome.AllRead());
        EXPECT_EQ(outcome.field, c.named);
        EXPECT_EQ(outcome.message, c.message);

        // The flags are in reading order, so a correct result is a run of true followed by false.
        // For the Count case, storedBefore is 3: a, b and c are new, while Count and the rest keep
        // their markers.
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
    // 1e400 is well-formed as a number but beyond the largest double, about 1.8e308. It must give
    // TooLarge instead of NotConverted, with a message that does not quote the text.
    const FieldTexts texts{"10", "1e400", "3", "77", "1", "0", "0"};
    const auto outcome = Read(texts);
    EXPECT_EQ(outcome.status, Status::TooLarge);
    EXPECT_EQ(outcome.field, render::Field::b);
    EXPECT_EQ(outcome.message, "Floating point overflow");
    EXPECT_EQ(values.WorkingParams.a, 10.0);
    EXPECT_EQ(values.WorkingParams.b, -2.0);    // the failing store kept the old value
    EXPECT_EQ(values.WorkingParams.Count, -4);  // later fields not read
}

TEST_F(ReadRenderInputsTest, SettingsAreHandedOnWhetherOrNotAFieldFailed) {
    // In order: foreground, background, plane index, type index, thickness. Index 2 selects XZ and
    // index 1 Line, as checked below.
    settings = {gfx::RGB(1, 2, 3), gfx::RGB(4, 5, 6), 2, 1, -3};
    // The text 1 lets all fields be read and x fails at the first. The failure may change
    // runSteps, but not the colours, plane, type or size.
    for (const char* a : {"1", "x"}) {
        FieldTexts texts = Initial();
        texts.a = a;
        const auto outcome = Read(texts);
        const auto request =
            render::MakeRenderRequest(values, settings, outcome.AllRead(), 320, 200);
        EXPECT_EQ(request.runSteps, std::string(a) == "1");
        EXPECT_EQ(request.foreground, gfx::RGB(1, 2, 3));
        EXPECT_EQ(request.background, gfx::RGB(4, 5, 6));
        EXPECT_EQ(request.plane, render::Plane::XZ);
        EXPECT_EQ(request.type, render::DrawType::Line);
        EXPECT_EQ(request.thickness, -3);
        EXPECT_EQ(request.width, 320);
        EXPECT_EQ(request.height, 200);
    }
    // The lambda writes to the fixture's settings, so the last index tried stays in place for the
    // requests that follow.
    const auto typeOf = [this](std::int32_t index) {
        settings.typeIndex = index;
        return render::MakeRenderRequest(values, settings, true, 640, 480).type;
    };
    EXPECT_EQ(typeOf(0), render::DrawType::Dots);
    EXPECT_EQ(typeOf(-1), render::DrawType::Line);  // any index but 0 draws a line
    const auto planeOf = [this](std::int32_t index) {
        settings.planeIndex = index;
        return render::MakeRenderRequest(values, settings, true, 640, 480).plane;
    };
    EXPECT_EQ(planeOf(0), render::Plane::XY);
    EXPECT_EQ(planeOf(1), render::Plane::ZY);
    // Unlike the type, where an unknown index falls back to Line, a plane index outside 0 to 2
    // selects no plane at all.
    EXPECT_EQ(planeOf(3), render::Plane::None);
    EXPECT_EQ(planeOf(-1), render::Plane::None);
}

TEST_F(ReadRenderInputsTest, DefaultsPutTheWorkingCountBack) {
    WorkingValues working;
    working.WorkingParams = render::DefaultParams;
    EXPECT_EQ(render::DefaultFieldTexts(working).Count, "10000");

    FieldTexts texts = Initial();
    texts.Count = "500";
    render::ReadRenderInputs(texts, '.', working);
    texts.a = "broken";  // a failure before the Count field keeps the last count read
    texts.Count = "600";
    // Reading stops at a, so 600 is not reached and the working Count stays at 500 from the first
    // call.
    render::ReadRenderInputs(texts, '.', working);

    // Scale and offset are changed to show that the default texts ignore them: they come back as 1
    // and 0, while Count alone follows the working values.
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
    // Changing the process setting affected the texts made above; the reader has to be told
    // separately.
    separator = ',';
    EXPECT_TRUE(Read(texts).AllRead());
    EXPECT_EQ(std::bit_cast<std::uint64_t>(values.WorkingParams.c), 0x400555555555555Du);

    FieldTexts dotted = texts;
    // With a comma as separator, a dot is not accepted as a second spelling. The text is refused
    // whole instead of being read as 2 or 25.
    dotted.c = "2.5";
    const auto outcome = Read(dotted);
    EXPECT_EQ(outcome.status, Status::NotConverted);
    EXPECT_EQ(outcome.field, render::Field::c);
    EXPECT_EQ(outcome.message, "'2.5' is not a valid floating point value");
}

TEST_F(ReadRenderInputsTest, TheSeparatorIsTheCallersNotTheProcesssSetting) {
    rtl::SetDecimalSeparator(',');
    separator = '.';
    // The process setting is a comma here, yet the dotted texts must be read because the caller
    // passed a dot.
    EXPECT_TRUE(Read({"10.5", "28", "3", "5", "0.5", "0", "0"}).AllRead());
    EXPECT_EQ(values.WorkingParams.a, 10.5);
    EXPECT_EQ(values.PixelScale, 0.5);
    EXPECT_EQ(rtl::DecimalSeparator(), ',');  // untouched by the reading
    // The reverse case: the text matches the process setting but not the caller's separator, so
    // reading ends at the first field.
    EXPECT_EQ(Read({"10,5", "28", "3", "5", "1", "0", "0"}).field, render::Field::a);
}

}  // namespace
