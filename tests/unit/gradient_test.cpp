/*
 * Checks what a gradient holds and what it gives back, whether it is read from text, built from
 * two colours or made by default. The tests look at Stops() for the stored positions and channels
 * and at At(t) for the colour blended between them, while bad text is judged by the message of the
 * GradientError it throws. Channels are doubles from 0 to 1, compared exactly except where
 * blending may round. The locale test changes state that the whole process shares, so it has to
 * put it back before judging its results. The last test takes colour texts through writing and
 * reading.
 */
#include "render/look/gradient.h"
#include "render/look/colour_text.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using render::Gradient;
using render::GradientError;
using render::GradientStop;

using Rgb = std::array<double, 3>;

// An 8-bit channel as the gradient holds it.
double Ch(int value) {
    // ExpectStops allows no tolerance, so expected channels come from this division and not from
    // rounded decimals: 0x80 is 128 / 255, about 0.50196, not 0.5.
    return value / 255.0;
}

// Compares position and channels exactly, in order, so two stops sharing a position must also keep
// the order of the text. The size assertion comes first because the loop indexes both lists; when
// it fails it leaves only this helper, and the calling test runs on.
void ExpectStops(const Gradient& gradient, const std::vector<GradientStop>& expected) {
    const auto stops = gradient.Stops();
    ASSERT_EQ(stops.size(), expected.size());
    for (std::size_t i = 0; i < stops.size(); ++i) {
        SCOPED_TRACE("stop " + std::to_string(i));
        EXPECT_EQ(stops[i].position, expected[i].position);
        EXPECT_EQ(stops[i].red, expected[i].red);
        EXPECT_EQ(stops[i].green, expected[i].green);
        EXPECT_EQ(stops[i].blue, expected[i].blue);
    }
}

// Turns a refusal into text that can be compared. Only GradientError is caught, so any other
// exception escapes and fails the test. Text that is wrongly accepted gives "(no error)", which
// matches none of the expected messages.
std::string ParseError(std::string_view text) {
    try {
        Gradient::Parse(text);
    } catch (const GradientError& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(GradientParse, ReadsStops) {
    struct Case {
        const char* text;
        std::vector<GradientStop> stops;
    };
    const Case cases[] = {
        {"#000000:0,#FF8000:0.5,#FFFFFF:1",
         {{0.0, 0, 0, 0}, {0.5, 1, Ch(0x80), 0}, {1.0, 1, 1, 1}}},
        // Either case of hex digits, spaces around the stops and their parts.
        {" #ff8000 : 0 , #00Ff7F:1 ", {{0.0, 1, Ch(0x80), 0}, {1.0, 0, 1, Ch(0x7F)}}},
        // Red, green and blue in that order, each from its own pair of digits.
        {"#123456:0,#abcdef:1",
         {{0.0, Ch(0x12), Ch(0x34), Ch(0x56)}, {1.0, Ch(0xAB), Ch(0xCD), Ch(0xEF)}}},
        // Two stops at one position: a hard edge.
        {"#000000:0,#FF0000:0.25,#0000FF:0.25,#FFFFFF:1",
         {{0.0, 0, 0, 0}, {0.25, 1, 0, 0}, {0.25, 0, 0, 1}, {1.0, 1, 1, 1}}},
        {"#000000:0.0,#FFFFFF:1.000", {{0.0, 0, 0, 0}, {1.0, 1, 1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ExpectStops(Gradient::Parse(c.text), c.stops);
    }
}

// A process whose C locale writes "0,5" must still read "0.5" in a gradient.
TEST(GradientParse, PositionsIgnoreTheProcessLocale) {
    // The name is copied into a string because setlocale returns a pointer to storage that a later
    // call may overwrite.
    const std::string before = setlocale(LC_ALL, nullptr);
    // Leaving the test here is harmless: a setlocale call that returns null has not changed the
    // locale.
    ASSERT_NE(setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
        << "de_DE.UTF-8 is not generated (package locales; scripts/install-deps.sh test)";
    std::vector<GradientStop> stops;
    std::string error;
    // Nothing may leave the test between the switch and the restore, or later tests in this
    // process would run under the German locale. A parse error is therefore kept as text and
    // asserted on afterwards.
    try {
        const Gradient gradient = Gradient::Parse("#000000:0,#FFFFFF:0.75,#FF0000:1");
        // The stops are copied out because the gradient ends with the try block.
        stops.assign(gradient.Stops().begin(), gradient.Stops().end());
    } catch (const GradientError& e) {
        error = e.what();
    }
    setlocale(LC_ALL, before.c_str());
    ASSERT_EQ(error, "");
    ASSERT_EQ(stops.size(), 3u);
    // 0.75 is exact in binary, so equality is fair. A reader that followed the locale would stop
    // at the '.' and see only 0.
    EXPECT_EQ(stops[1].position, 0.75);
}

TEST(GradientParse, SaysWhatIsWrong) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Whole messages are compared, so the table also fixes which complaint wins: a last stop at
    // 1.5 is reported as out of range, not as a last stop that isn't at 1. Stops are counted from
    // 1, and a trailing comma makes an empty stop of its own. A stop is split at its first colon,
    // so "#000000:0:1" has the position '0:1'.
    const Case cases[] = {
        {"plasma",
         "'plasma' is neither a known gradient (viridis, magma, inferno, fire, grey) nor a list "
         "of #RRGGBB:POSITION stops"},
        {"  ",
         "empty; give a gradient name (viridis, magma, inferno, fire, grey) or a list of "
         "#RRGGBB:POSITION stops"},
        {"#000000:0", "a list of stops needs at least two, the first at 0 and the last at 1"},
        {"#000000:0.2,#FFFFFF:1", "the first stop must be at 0, not at 0.2"},
        {"#000000:0,#FFFFFF:0.9", "the last stop must be at 1, not at 0.9"},
        {"#000000:0,#FF0000:0.7,#00FF00:0.5,#FFFFFF:1",
         "stop 3: the positions must not go down (0.5 after 0.7)"},
        {"#000000:0,#FFFFFF:1.5", "stop 2: the position 1.5 is outside 0 to 1"},
        {"#000000:-0.1,#FFFFFF:1", "stop 1: the position -0.1 is outside 0 to 1"},
        {"#000000:0,#FFFFFF:nan", "stop 2: the position nan is outside 0 to 1"},
        {"#000000:0,#FFFFFF", "stop 2 ('#FFFFFF') has no position; write #RRGGBB:POSITION"},
        {"#000000:0,#FFFFFF:", "stop 2 ('#FFFFFF:') has no position; write #RRGGBB:POSITION"},
        {"#000000:0,:1", "stop 2 (':1') has no colour; write #RRGGBB:POSITION"},
        {"#000000:0,0.5,#FFFFFF:1",
         "stop 2 ('0.5') has no colour; write #RRGGBB:POSITION (a "
         "position takes '.' as the decimal point, not ',')"},
        {"#000000:0,red,#FFFFFF:1", "stop 2 ('red') has no colour; write #RRGGBB:POSITION"},
        {"#000000:0,,#FFFFFF:1", "stop 2 is empty; write #RRGGBB:POSITION between the commas"},
        {"#000000:0,#FFFFFF:1,", "stop 3 is empty; write #RRGGBB:POSITION between the commas"},
        {"#00000:0,#FFFFFF:1",
         "stop 1: '#00000' is not a colour; write # and six hex digits, #RRGGBB"},
        {"#000000:0,#FFFFFFF:1",
         "stop 2: '#FFFFFFF' is not a colour; write # and six hex digits, #RRGGBB"},
        {"000000:0,#FFFFFF:1",
         "stop 1: '000000' is not a colour; write # and six hex digits, #RRGGBB"},
        {"#00G000:0,#FFFFFF:1",
         "stop 1: '#00G000' is not a colour; write # and six hex digits, #RRGGBB"},
        {"#000000:0,#FFFFFF:one",
         "stop 2: 'one' is not a position; write a number from 0 to 1 with '.' as the decimal "
         "point"},
        {"#000000:0,#FFFFFF:0.5x",
         "stop 2: '0.5x' is not a position; write a number from 0 to 1 with '.' as the decimal "
         "point"},
        {"#000000:0:1,#FFFFFF:1",
         "stop 1: '0:1' is not a position; write a number from 0 to 1 with '.' as the decimal "
         "point"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseError(c.text), c.message);
    }
}

TEST(GradientBuiltIn, EveryNameParsesInAnyCase) {
    // Without the count, an empty list of names would let the loop below pass having checked
    // nothing.
    ASSERT_EQ(render::GradientNames().size(), 5u);
    for (const std::string_view name : render::GradientNames()) {
        SCOPED_TRACE(name);
        std::string upper(name);
        for (char& c : upper) {
            // Right only for the letters a to z: 'f' is 102 - 97 + 65 = 70, 'F', but a digit or
            // hyphen in a name would become some other character.
            c = static_cast<char>(c - 'a' + 'A');
        }
        const Gradient lower = Gradient::Parse(name);
        const Gradient shouted = Gradient::Parse(upper);
        ASSERT_GE(lower.Stops().size(), 2u);
        EXPECT_EQ(lower.Stops().front().position, 0.0);
        EXPECT_EQ(lower.Stops().back().position, 1.0);
        EXPECT_EQ(shouted.At(0.3), lower.At(0.3));
    }
    // The error messages list only "grey", so the other spelling is checked by itself, at both
    // ends and at a point between.
    const Gradient gray = Gradient::Parse("gray");
    const Gradient grey = Gradient::Parse("grey");
    for (const double t : {0.0, 0.4, 1.0}) {
        EXPECT_EQ(gray.At(t), grey.At(t));
    }
}

// The matplotlib tables: first, middle and last entries as published, at evenly spaced stops.
TEST(GradientBuiltIn, PerceptualMapsHoldMatplotlibsTables) {
    struct Case {
        const char* name;
        Rgb first;
        Rgb middle;  // entry 128
        Rgb last;
    };
    const Case cases[] = {
        {"viridis",
         {0.267004, 0.004874, 0.329415},
         {0.127568, 0.566949, 0.550556},
         {0.993248, 0.906157, 0.143936}},
        {"magma",
         {0.001462, 0.000466, 0.013866},
         {0.716387, 0.214982, 0.475290},
         {0.987053, 0.991438, 0.749504}},
        {"inferno",
         {0.001462, 0.000466, 0.013866},
         {0.735683, 0.215906, 0.330245},
         {0.988362, 0.998364, 0.644924}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Gradient gradient = Gradient::Parse(c.name);
        const auto stops = gradient.Stops();
        ASSERT_EQ(stops.size(), 256u);
        for (std::size_t i = 0; i < stops.size(); ++i) {
            // Even spacing is what lets entry i be asked for as At(i / 255.0) below.
            ASSERT_DOUBLE_EQ(stops[i].position, i / 255.0) << i;
        }
        EXPECT_EQ(gradient.At(0.0), c.first);
        // Entry 128 lies at about 0.502. At(0.5) would not do, since 0.5 * 255 = 127.5 falls
        // halfway between two entries.
        EXPECT_EQ(gradient.At(128 / 255.0), c.middle);
        EXPECT_EQ(gradient.At(1.0), c.last);
    }
}

double Luminance(const GradientStop& s) {
    return 0.2126 * s.red + 0.7152 * s.green + 0.0722 * s.blue;
}

// Every built-in map runs from dark to light; a swapped or shifted row of a table breaks it.
TEST(GradientBuiltIn, EveryMapGetsLighterAllTheWay) {
    for (const std::string_view name : render::GradientNames()) {
        SCOPED_TRACE(name);
        const Gradient gradient = Gradient::Parse(name);
        const auto stops = gradient.Stops();
        for (std::size_t i = 1; i < stops.size(); ++i) {
            // Strictly less, so a repeated row fails as well as one out of order.
            ASSERT_LT(Luminance(stops[i - 1]), Luminance(stops[i])) << "stop " << i;
        }
        for (const GradientStop& s : stops) {
            for (const double channel : {s.red, s.green, s.blue}) {
                // Both comparisons are false for NaN, so a channel that is not a number fails too.
                ASSERT_TRUE(channel >= 0.0 && channel <= 1.0) << channel;
            }
        }
    }
    const Gradient fire = Gradient::Parse("fire");
    EXPECT_EQ(fire.At(0), (Rgb{0, 0, 0}));
    EXPECT_EQ(fire.At(1), (Rgb{1, 1, 1}));
}

TEST(GradientAt, BlendsBetweenStopsAndClamps) {
    const Gradient gradient = Gradient::Parse("#000000:0,#FF0000:0.25,#0000FF:0.25,#FFFFFF:1");
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double t;
        Rgb colour;
    };
    // At 0.125, halfway from black at 0 to red at 0.25, red is 0.5. At 0.625 the fraction is
    // (0.625 - 0.25) / 0.75 = 0.5, halfway from blue to white. Values outside 0 to 1 take the
    // nearer end's colour, and NaN takes the first stop's.
    const Case cases[] = {
        {0.0, {0, 0, 0}},
        {0.125, {0.5, 0, 0}},
        // A hard edge belongs to the stop after it.
        {0.25, {0, 0, 1}},
        {0.625, {0.5, 0.5, 1}},
        {1.0, {1, 1, 1}},
        {-3.0, {0, 0, 0}},
        {7.0, {1, 1, 1}},
        {nan, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        const Rgb colour = gradient.At(c.t);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(colour[i], c.colour[i], 1e-15) << "channel " << i;
        }
    }
    // Just below the edge the blend is nearly the red stop.
    const Rgb before = gradient.At(std::nextafter(0.25, 0.0));
    EXPECT_NEAR(before[0], 1.0, 1e-12);
    // Black and red both have no blue, so exactly 0 shows that the blue stop on the other side of
    // the edge has no part in the blend.
    EXPECT_EQ(before[2], 0.0);
}

TEST(GradientAt, EndsAreExactlyTheEndColours) {
    const Gradient gradient = Gradient::Parse("#0A141E:0,#FF8000:0.3,#28323C:1");
    // Exact equality on purpose: the ends must come back without rounding from the blend. The hex
    // pairs 0A, 14, 1E are 10, 20, 30, and 28, 32, 3C are 40, 50, 60.
    EXPECT_EQ(gradient.At(0), (Rgb{Ch(10), Ch(20), Ch(30)}));
    EXPECT_EQ(gradient.At(1), (Rgb{Ch(40), Ch(50), Ch(60)}));
}

TEST(GradientBetween, RunsFromOneColourToTheOther) {
    // gfx::Colour keeps red in its low byte; the stops must not take it for blue.
    const Gradient gradient = Gradient::Between(gfx::RGB(10, 20, 30), gfx::RGB(250, 120, 0));
    ExpectStops(gradient, {{0.0, Ch(10), Ch(20), Ch(30)}, {1.0, Ch(250), Ch(120), Ch(0)}});
    const Rgb middle = gradient.At(0.5);
    // The halfway values are (10 + 250) / 2 = 130, (20 + 120) / 2 = 70 and (30 + 0) / 2 = 15. With
    // red and blue exchanged, 15 would come first.
    EXPECT_NEAR(middle[0], Ch(130), 1e-15);
    EXPECT_NEAR(middle[1], Ch(70), 1e-15);
    EXPECT_NEAR(middle[2], Ch(15), 1e-15);
}

TEST(GradientDefault, IsBlackToWhite) {
    // A gradient made without arguments already has the stops at 0 and 1 that parsed text must
    // supply.
    ExpectStops(Gradient{}, {{0.0, 0, 0, 0}, {1.0, 1, 1, 1}});
}

// The one colour text that the options, the gradients and SVG pictures share: every channel
// value written in either case reads back to itself.
TEST(ColourText, EveryChannelValueReadsBackInEitherCase) {
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and the loop would not
    // end.
    for (int v = 0; v < 256; ++v) {
        const auto level = static_cast<std::uint8_t>(v);
        // Green runs the other way and, as 255 is odd, differs from the other two channels at
        // every step, so a green mix-up shows.
        const gfx::Colour colour = gfx::RGB(level, static_cast<std::uint8_t>(255 - v), level);
        for (const render::HexLetters letters :
             {render::HexLetters::Upper, render::HexLetters::Lower}) {
            const std::string text = render::ColourText(colour, letters);
            ASSERT_EQ(render::ParseColourText(text), colour) << text;
        }
    }
    // A round trip can't notice a mistake made alike in writing and reading. These fixed texts
    // settle the order of the channels, the leading '#', the zero that pads 0x0C to two digits and
    // the case of the letters.
    EXPECT_EQ(render::ColourText(gfx::RGB(0xAB, 0x0C, 0xEF), render::HexLetters::Upper), "#AB0CEF");
    EXPECT_EQ(render::ColourText(gfx::RGB(0xAB, 0x0C, 0xEF), render::HexLetters::Lower), "#ab0cef");
}

}  // namespace
