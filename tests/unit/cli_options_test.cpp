/*
 * Checks how command-line words become run options, and that refused input produces the exact
 * expected message. The first tests call the value parsers directly, while the later ones go
 * through a fixture whose Parse helper gives cli::ParseOptions the initial settings and a reader
 * that returns recorded picture texts from memory. Accepted lines are mostly compared as whole
 * option sets through Describe, so an unintended side effect shows up too. Refused lines are
 * checked by catching run::UsageError. The runtime's decimal separator is shared state that the
 * initial settings depend on, so the fixture resets it before and after each of its tests.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/parsing/options.h"
#include "render/look/gradient.h"
#include "rtl/conversions.h"
#include "rtl/exceptions.h"
#include "run/settings/recorded_settings.h"
#include "run/settings/value_text.h"

namespace {

using run::ImageSize;
using run::RunOptions;
using Args = std::vector<std::string>;

// --- the texts of colours, sizes, planes and types --------------------------------------------

TEST(ValueText, ColoursAreHashAndSixHexDigitsRedFirst) {
    // Mixing full, half and zero channels shows a swapped channel order at once: reading this text
    // blue first would give 0x00, 0x80, 0xFF instead.
    EXPECT_EQ(run::ParseColourText("#FF8000"), gfx::RGB(0xFF, 0x80, 0x00));
    EXPECT_EQ(run::ParseColourText("#0a0B0c"), gfx::RGB(0x0A, 0x0B, 0x0C));
    EXPECT_EQ(run::ParseColourText("#000000"), gfx::kBlack);
    EXPECT_EQ(run::ParseColourText("#FFFFFF"), gfx::kWhite);
    // "#+F0000", "# F0000" and "#-10000" have the right length of seven characters, so a length
    // check alone lets them through. A general number reader such as strtol would also take the
    // sign or the leading space, which is why each of the six characters must itself be a hex
    // digit.
    for (const char* bad :
         {"", "FF8000", "#FF800", "#FF80000", "#GG0000", "#+F0000", "# F0000", "#-10000", "red"}) {
        EXPECT_FALSE(run::ParseColourText(bad)) << bad;
    }
    // Writing uses upper-case digits and keeps leading zeros, so 0x0A comes out as "0A" and the
    // result has the seven characters that the parser demands.
    EXPECT_EQ(run::ColourText(gfx::RGB(0xFF, 0x80, 0x0A)), "#FF800A");
}

TEST(ValueText, SizesAreTwoPlainPositiveNumbers) {
    // The extra parentheses around ImageSize{640, 480} are needed because the preprocessor does
    // not treat braces as grouping. Without them the comma would split the macro argument in two.
    EXPECT_EQ(run::ParseSizeText("640x480"), (ImageSize{640, 480}));
    EXPECT_EQ(run::ParseSizeText("1x1"), (ImageSize{1, 1}));
    // 1000000 is the largest side allowed; 1000001 is in the refused list below, so the two
    // together pin the limit.
    EXPECT_EQ(run::ParseSizeText("1000000x7"), (ImageSize{1000000, 7}));
    // The list covers a missing side, a zero side, signs, spaces at either end, an upper-case X, a
    // third number, and a side too large for 32 bits. The last must be refused rather than wrap
    // round to a small valid number. "0x480" is a zero width and must not be taken for a
    // hexadecimal number.
    for (const char* bad :
         {"", "640", "x480", "640x", "0x480", "640x0", "1000001x1", "+640x480", "640x-480",
          " 640x480", "640x480 ", "640X480", "640x480x2", "99999999999x1"}) {
        EXPECT_FALSE(run::ParseSizeText(bad)) << bad;
    }
    EXPECT_EQ(run::SizeText({101, 51}), "101x51");
}

TEST(ValueText, PlanesAndTypesByNameInAnyCase) {
    // Case is ignored but the spelling is otherwise exact: "xy" without the hyphen, the reversed
    // "y-x" and a trailing space are all refused below.
    EXPECT_EQ(run::ParsePlaneText("x-y"), render::Plane::XY);
    EXPECT_EQ(run::ParsePlaneText("Z-Y"), render::Plane::ZY);
    EXPECT_EQ(run::ParsePlaneText("x-z"), render::Plane::XZ);
    EXPECT_EQ(run::ParseTypeText("dots"), render::DrawType::Dots);
    EXPECT_EQ(run::ParseTypeText("DENSITY"), render::DrawType::Density);
    EXPECT_EQ(run::ParseTypeText("Line"), render::DrawType::Line);
    for (const char* bad : {"", "y-x", "xy", "x-y "}) {
        EXPECT_FALSE(run::ParsePlaneText(bad)) << bad;
    }
    // Near misses such as "dot" and "lines" are not completed or trimmed to a known name, and "0"
    // shows that the number behind an enumerator is not accepted in place of its name.
    for (const char* bad : {"", "dot", "lines", "0"}) {
        EXPECT_FALSE(run::ParseTypeText(bad)) << bad;
    }
}

// --- the command line -------------------------------------------------------------------------

// A list of `stops` gradient stops that reads, its first position written with zeros to make
// it `bytes` long when that is longer.
std::string StopsText(std::size_t stops, std::size_t bytes = 0) {
    // The first stop is nine characters long, and the insertion further down relies on that. The
    // first and last stops are written regardless of the argument, so a count below two still
    // gives two stops.
    std::string text = "#000000:0";
    // Starting at 2 accounts for the two end stops, so a count of 257 adds 255 middle ones. These
    // all share position 0.5, so the longest accepted list also shows that equal neighbouring
    // positions are allowed.
    for (std::size_t i = 2; i < stops; ++i) {
        text += ",#102030:0.5";
    }
    text += ",#FFFFFF:1";
    // Padding needs room for a point and at least one zero, hence the extra 1. A request for just
    // one byte more than the text has is left unpadded, so the result is then one byte short of
    // it.
    if (bytes > text.size() + 1) {
        // Offset 9 is just after the "0" of the first position, which becomes "0.000..." and keeps
        // its value. For two stops and 131073 bytes the text starts at 19 bytes and gains a point
        // and 131053 zeros, which makes exactly 131073.
        text.insert(9, "." + std::string(bytes - text.size() - 1, '0'));
    }
    return text;
}

// Every setting and the output in one line, so that two option sets compare as a whole.
std::string Describe(const RunOptions& o) {
    // Comparing text rather than structures makes a failed test print the differing setting by
    // name. The brackets around each value make leading and trailing spaces visible. A field that
    // is neither in SettingNames nor in the list after the loop is not compared, so a new run
    // option has to be added here.
    std::ostringstream text;
    for (const std::string_view name : run::SettingNames()) {
        text << name << "=[" << run::SettingText(o.settings, name) << "] ";
    }
    text << "separator=" << o.settings.decimalSeparator << " output=" << o.output
         << " keepPartial=" << o.keepPartial << " action=" << static_cast<int>(o.action)
         << " counts=" << o.countsFile << " maxMemory=" << o.maxMemory;
    return text.str();
}

// Gives each test a known decimal separator and a picture to be read by --from. The separator
// outlives a test, so it is restored in TearDown as well; otherwise a test that sets ',' could
// change the initial texts seen by whatever runs next.
class ParseOptionsTest : public testing::Test {
  protected:
    void SetUp() override { rtl::SetDecimalSeparator('.'); }
    void TearDown() override { rtl::SetDecimalSeparator('.'); }

    RunOptions Parse(const Args& args) {
        // The reader runs during parsing and returns what the picture member holds at that moment,
        // so a test must fill that member before it calls Parse. The names asked for pile up in
        // picturesRead, which is not cleared between calls within one test.
        return cli::ParseOptions(args, run::InitialSettings(), [this](const std::string& name) {
            picturesRead.push_back(name);
            return picture;
        });
    }
    // What a run with only "-o x.bmp" gets.
    RunOptions Plain() {
        // Built by hand rather than by parsing, so that the expected side of a comparison does not
        // depend on the parser under test.
        RunOptions o;
        o.settings = run::InitialSettings();
        o.output = "x.bmp";
        return o;
    }

    std::vector<render::PngText> picture;
    std::vector<std::string> picturesRead;
};

TEST_F(ParseOptionsTest, DefaultsAreTheMainWindowsInitialFields) {
    const run::RenderSettings s = run::InitialSettings();
    const render::FieldTexts& f = s.fields;
    EXPECT_EQ(f.a, "10");
    EXPECT_EQ(f.b, "28");
    // This is 8/3 rounded to fifteen significant digits, held as text like the other fields.
    EXPECT_EQ(f.c, "2.66666666666667");
    EXPECT_EQ(f.Count, "10000");
    EXPECT_EQ(f.Scaling, "1");
    EXPECT_EQ(f.OffsetLeft, "0");
    EXPECT_EQ(f.OffsetTop, "0");
    EXPECT_EQ(s.thickness, "1");
    EXPECT_EQ(s.plane, render::Plane::XY);
    EXPECT_EQ(s.type, render::DrawType::Dots);
    EXPECT_EQ(s.foreground, gfx::kWhite);
    EXPECT_EQ(s.background, gfx::kBlack);
    EXPECT_EQ(s.size, (ImageSize{640, 480}));
    // The initial settings take the separator in force when they are created: after this call the
    // same default reads with a comma, while s above still has its point. The fixture puts '.'
    // back afterwards, even if an expectation fails.
    rtl::SetDecimalSeparator(',');
    EXPECT_EQ(run::InitialSettings().fields.c, "2,66666666666667");
    EXPECT_EQ(run::InitialSettings().decimalSeparator, ',');
}

TEST_F(ParseOptionsTest, EachOptionReachesItsSettingAndNothingElse) {
    // Pairs extra arguments with the change they should make to the options of a plain "-o x.bmp"
    // run. An empty change, as for "--glow none", means that the arguments must leave no trace.
    struct Case {
        Args args;
        std::function<void(RunOptions&)> expect;
    };
    // Number fields keep the text exactly as typed, so " 28 ", "$10", "1,5" and even "abc" pass
    // through here without being checked. An option that needs a value takes the next word even if
    // it starts with a dash, as in "-c -1". A repeated option replaces its earlier value.
    const std::vector<Case> cases{
        {{"-a", "5"}, [](RunOptions& o) { o.settings.fields.a = "5"; }},
        {{"-a5"}, [](RunOptions& o) { o.settings.fields.a = "5"; }},
        // As getopt reads it: "-c" with the value "ount".
        {{"-count"}, [](RunOptions& o) { o.settings.fields.c = "ount"; }},
        {{"-b", " 28 "}, [](RunOptions& o) { o.settings.fields.b = " 28 "; }},
        {{"-c", "-1"}, [](RunOptions& o) { o.settings.fields.c = "-1"; }},
        {{"-c", "abc"}, [](RunOptions& o) { o.settings.fields.c = "abc"; }},
        {{"--count", "$10"}, [](RunOptions& o) { o.settings.fields.Count = "$10"; }},
        {{"--count=-5"}, [](RunOptions& o) { o.settings.fields.Count = "-5"; }},
        {{"--scale", "1,5"}, [](RunOptions& o) { o.settings.fields.Scaling = "1,5"; }},
        {{"--offset-left", "-20"}, [](RunOptions& o) { o.settings.fields.OffsetLeft = "-20"; }},
        {{"--offset-top=7"}, [](RunOptions& o) { o.settings.fields.OffsetTop = "7"; }},
        {{"--plane", "z-y"}, [](RunOptions& o) { o.settings.plane = render::Plane::ZY; }},
        {{"--plane=X-Z"}, [](RunOptions& o) { o.settings.plane = render::Plane::XZ; }},
        {{"--type", "line"}, [](RunOptions& o) { o.settings.type = render::DrawType::Line; }},
        {{"--thickness", "abc"}, [](RunOptions& o) { o.settings.thickness = "abc"; }},
        {{"--fg", "#FF8000"}, [](RunOptions& o) { o.settings.foreground = gfx::Colour{0x0080FF}; }},
        {{"--bg=#102030"}, [](RunOptions& o) { o.settings.background = gfx::Colour{0x302010}; }},
        // none keeps the colour, which a colour given later brings back.
        {{"--bg", "#102030", "--bg", "none", "-o", "x.png"},
         [](RunOptions& o) {
             // The loop puts "-o x.bmp" in front, and a BMP cannot go without a background. The
             // case passes because the pairing is judged against the output name that stands once
             // the whole line is read, not the one in force when "--bg none" is met.
             o.output = "x.png";
             o.settings.background = gfx::Colour{0x302010};
             o.settings.noBackground = true;
         }},
        {{"--bg", "none", "--bg", "#102030"},
         [](RunOptions& o) { o.settings.background = gfx::Colour{0x302010}; }},
        {{"--size", "101x51"},
         [](RunOptions& o) {
             o.settings.size = {101, 51};
         }},
        {{"--keep-partial"}, [](RunOptions& o) { o.keepPartial = true; }},
        {{"-a", "1", "-a", "2"}, [](RunOptions& o) { o.settings.fields.a = "2"; }},
        {{"-o", "-"}, [](RunOptions& o) { o.output = "-"; }},
        {{"--output=y.PNG"}, [](RunOptions& o) { o.output = "y.PNG"; }},
        {{"-o", "dir.png/x.bmp"}, [](RunOptions& o) { o.output = "dir.png/x.bmp"; }},
        {{"--type", "Density"}, [](RunOptions& o) { o.settings.type = render::DrawType::Density; }},
        {{"--view", "30,-12.5"},
         [](RunOptions& o) {
             // With two angles given, the third is 0.
             o.settings.view = render::ViewAngles{30, -12.5, 0};
         }},
        {{"--view=1e1,0,.5"},
         [](RunOptions& o) {
             o.settings.view = render::ViewAngles{10, 0, 0.5};
         }},
        {{"--view", "30,0", "--view", "none", "--plane", "z-y"},
         [](RunOptions& o) { o.settings.plane = render::Plane::ZY; }},
        {{"--tone", "LINEAR"}, [](RunOptions& o) { o.settings.tone = render::Tone::Linear; }},
        {{"--gamma", "2.2"}, [](RunOptions& o) { o.settings.gamma = 2.2; }},
        {{"--exposure", "0.5"}, [](RunOptions& o) { o.settings.exposure = 0.5; }},
        {{"--gradient", "magma"}, [](RunOptions& o) { o.settings.gradient = "magma"; }},
        // The longest list of stops, in the most bytes.
        {{"--gradient", StopsText(render::kMostGradientStops, render::kMostGradientBytes)},
         [](RunOptions& o) {
             // The setting keeps the list as typed, padding zeros included; it is not rewritten in
             // a shorter form. This is the accepting side of the limits whose refusals are tested
             // in ErrorsSayWhatIsWrong.
             o.settings.gradient =
                 StopsText(render::kMostGradientStops, render::kMostGradientBytes);
         }},
        {{"--type", "density", "--glow", "8"},
         [](RunOptions& o) {
             o.settings.type = render::DrawType::Density;
             // A radius without an amount gets amount 1.
             o.settings.glow = {8, 1};
         }},
        {{"--type", "density", "--glow=1000,0"},
         [](RunOptions& o) {
             o.settings.type = render::DrawType::Density;
             // Both ends belong to the allowed ranges: 1000 is the largest radius and 0 the
             // smallest amount.
             o.settings.glow = {1000, 0};
         }},
        {{"--glow", "2.5,10", "--glow", "none"}, [](RunOptions&) {}},
        {{"--aa", "8"}, [](RunOptions& o) { o.settings.supersample = 8; }},
        {{"--type", "density", "-o", "d.png", "--depth", "16"},
         [](RunOptions& o) {
             o.settings.type = render::DrawType::Density;
             o.settings.depth = 16;
             o.output = "d.png";
         }},
        {{"--type", "density", "--counts", "c.NPY"},
         [](RunOptions& o) {
             // The extension is matched in any case while the name itself is kept as typed, just
             // as for "y.PNG" above.
             o.settings.type = render::DrawType::Density;
             o.countsFile = "c.NPY";
         }},
        {{"--max-memory", "512M"}, [](RunOptions& o) { o.maxMemory = 512u << 20; }},
    };
    for (const Case& c : cases) {
        // The output comes first so that a case with its own -o replaces it. Cases that need a PNG
        // depend on this.
        Args args{"-o", "x.bmp"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunOptions expected = Plain();
        c.expect(expected);
        // Both sides go through Describe, so a case also fails if its option changes a listed
        // setting that it should leave alone. The arguments are printed because the line number is
        // the same for each case.
        EXPECT_EQ(Describe(Parse(args)), Describe(expected)) << testing::PrintToString(c.args);
    }
}

TEST_F(ParseOptionsTest, HelpAndVersionEndTheReading) {
    EXPECT_EQ(Parse({"--help"}).action, run::Action::Help);
    EXPECT_EQ(Parse({"-h"}).action, run::Action::Help);
    EXPECT_EQ(Parse({"--version"}).action, run::Action::Version);
    // Reading stops at --version, so the unknown option after it goes unnoticed. The missing -o is
    // not reported either, here or in the cases above.
    EXPECT_EQ(Parse({"--plane", "x-y", "--version", "--bogus"}).action, run::Action::Version);
}

TEST_F(ParseOptionsTest, ErrorsSayWhatIsWrong) {
    struct Case {
        Args args;
        std::string message;
        // Whether the error asks for a usage hint to be shown with it. In the cases below it is
        // true when the line itself is malformed (unknown, ambiguous or incomplete options, stray
        // words, no output) and false when an option was understood but its value or combination
        // was refused.
        bool hint;
    };
    // Starts with the quote that closes the file name, so each case adds only the option and the
    // name in front. A bare ".png" or "dir/.bmp" gets this message too, since an extension with
    // nothing before it does not count as a file name.
    const std::string neither =
        "' is not a .bmp, .png, .svg, .obj or .ply file nor - for standard output";
    // Some cases fix which check wins. A million stops take 11,999,995 bytes, over the byte limit
    // as well, yet the stop count is what gets reported. Standard output is held to the BMP size
    // limit like a .bmp name. In the long gamma value a two-byte character occupies bytes 60 and
    // 61, so the quote ends after 59 bytes instead of splitting it. In the gradient stop the "#"
    // counts towards the 60 bytes, which leaves room for 59 letters.
    const std::vector<Case> cases{
        {{}, "no output file given (-o FILE)", true},
        {{"-a", "1"}, "no output file given (-o FILE)", true},
        {{"--bogus", "-o", "x.bmp"}, "unknown option '--bogus'", true},
        {{"-x", "1"}, "unknown option '-x'", true},
        {{"--cout", "1"}, "unknown option '--cout'; did you mean '--count'?", true},
        {{"--trajectory", "2"},
         "unknown option '--trajectory'; did you mean '--trajectories'?",
         true},
        {{"--zzzzzz", "1"}, "unknown option '--zzzzzz'", true},
        {{"--p", "x"},
         "option '--p' is ambiguous; possibilities: '--plane' '--points' '--points-pixels' "
         "'--points-from-transient-end'",
         true},
        {{"--fr", "x"},
         "option '--fr' is ambiguous; possibilities: '--from' '--frames' "
         "'--frame-range'",
         true},
        {{"-o"}, "option '-o' needs a value", true},
        {{"-o", "x.bmp", "--count"}, "option '--count' needs a value", true},
        {{"picture.bmp"}, "unexpected argument 'picture.bmp'", true},
        {{"-o", "x.bmp", "-"}, "unexpected argument '-'", true},
        {{"--help=yes"}, "option '--help' takes no value", true},
        {{"--keep-partial=1", "-o", "x.bmp"}, "option '--keep-partial' takes no value", true},
        {{"-o", "x.jpg"}, "-o: 'x.jpg" + neither, false},
        {{"-o", "x"}, "-o: 'x" + neither, false},
        {{"-o", ".png"}, "-o: '.png" + neither, false},
        {{"-o", "dir/.bmp"}, "-o: 'dir/.bmp" + neither, false},
        {{"-o", "x.png/y"}, "-o: 'x.png/y" + neither, false},
        {{"-o", "x.bmp", "--plane", "y-x"},
         "--plane: 'y-x' is not a plane (x-y, z-y or x-z)",
         false},
        {{"-o", "x.bmp", "--type", "dot"},
         "--type: 'dot' is not a drawing type (dots, line, density, map or section)",
         false},
        {{"-o", "x.bmp", "--fg", "white"}, "--fg: 'white' is not a colour (#RRGGBB)", false},
        {{"-o", "x.bmp", "--bg", "#12345"}, "--bg: '#12345' is not a colour (#RRGGBB)", false},
        {{"-o", "x.bmp", "--bg", "none"},
         "--bg: none (no background) is written only as a PNG (-o NAME.png), not a BMP, SVG or "
         "video",
         false},
        {{"-o", "x.bmp", "--size", "640*480"},
         "--size: '640*480' is not an image size (WxH, each side 1 to 1000000)",
         false},
        {{"-o", "x.bmp", "--size", "40000x30000"},
         "--size: 40000x30000 is too large for a BMP file; write a .png",
         false},
        {{"-o", "-", "--size", "40000x30000"},
         "--size: 40000x30000 is too large for a BMP file; write a .png",
         false},
        // The new numbers take "." and nothing else, whatever the fields' separator.
        {{"-o", "x.png", "--gamma", "1,5"},
         "--gamma: '1,5' is not a number above 0 (with '.' as the decimal point)",
         false},
        {{"-o", "x.png", "--exposure", "inf"},
         "--exposure: 'inf' is not a number above 0 (with '.' as the decimal point)",
         false},
        // Only a density picture is toned, and so only it glows.
        {{"-o", "x.png", "--glow", "8"},
         "--glow: only a density image (--type density) glows",
         false},
        {{"-o", "x.png", "--type", "density", "--glow", "0"},
         "--glow: '0' is not a glow (RADIUS[,AMOUNT], RADIUS above 0 and at most 1000 pixels, "
         "AMOUNT 0 to 10, '.' as the decimal point; or none)",
         false},
        {{"-o", "x.png", "--type", "density", "--glow", "-1"},
         "--glow: '-1' is not a glow (RADIUS[,AMOUNT], RADIUS above 0 and at most 1000 pixels, "
         "AMOUNT 0 to 10, '.' as the decimal point; or none)",
         false},
        {{"-o", "x.png", "--type", "density", "--glow", "1000.5"},
         "--glow: '1000.5' is not a glow (RADIUS[,AMOUNT], RADIUS above 0 and at most 1000 pixels, "
         "AMOUNT 0 to 10, '.' as the decimal point; or none)",
         false},
        {{"-o", "x.png", "--type", "density", "--glow", "8,10.5"},
         "--glow: '8,10.5' is not a glow (RADIUS[,AMOUNT], RADIUS above 0 and at most 1000 pixels, "
         "AMOUNT 0 to 10, '.' as the decimal point; or none)",
         false},
        {{"-o", "x.png", "--type", "density", "--glow", "8,-1"},
         "--glow: '8,-1' is not a glow (RADIUS[,AMOUNT], RADIUS above 0 and at most 1000 pixels, "
         "AMOUNT 0 to 10, '.' as the decimal point; or none)",
         false},
        {{"-o", "x.png", "--type", "density", "--glow", "x"},
         "--glow: 'x' is not a glow (RADIUS[,AMOUNT], RADIUS above 0 and at most 1000 pixels, "
         "AMOUNT 0 to 10, '.' as the decimal point; or none)",
         false},
        {{"-o", "x.png", "--type", "density", "--glow", "8,"},
         "--glow: '8,' is not a glow (RADIUS[,AMOUNT], RADIUS above 0 and at most 1000 pixels, "
         "AMOUNT 0 to 10, '.' as the decimal point; or none)",
         false},
        {{"-o", "x.png", "--type", "density", "--glow", ",2"},
         "--glow: ',2' is not a glow (RADIUS[,AMOUNT], RADIUS above 0 and at most 1000 pixels, "
         "AMOUNT 0 to 10, '.' as the decimal point; or none)",
         false},
        {{"-o", "x.png", "--type", "density", "--glow", "nan"},
         "--glow: 'nan' is not a glow (RADIUS[,AMOUNT], RADIUS above 0 and at most 1000 pixels, "
         "AMOUNT 0 to 10, '.' as the decimal point; or none)",
         false},
        {{"-o", "x.png", "--type", "density", "--glow", "8,2,1"},
         "--glow: '8,2,1' is not a glow (RADIUS[,AMOUNT], RADIUS above 0 and at most 1000 pixels, "
         "AMOUNT 0 to 10, '.' as the decimal point; or none)",
         false},
        {{"-o", "x.png", "--type", "density", "--glow", "1e999"},
         "--glow: '1e999' is not a glow (RADIUS[,AMOUNT], RADIUS above 0 and at most 1000 pixels, "
         "AMOUNT 0 to 10, '.' as the decimal point; or none)",
         false},
        {{"-o", "x.png", "--view", "1,2,3,4"},
         "--view: '1,2,3,4' is not a view (YAW,PITCH or YAW,PITCH,ROLL in degrees, '.' as the "
         "decimal point, or none)",
         false},
        {{"-o", "x.png", "--view", " 1,2"},
         "--view: ' 1,2' is not a view (YAW,PITCH or YAW,PITCH,ROLL in degrees, '.' as the "
         "decimal point, or none)",
         false},
        {{"-o", "x.png", "--tone", "gamma"},
         "--tone: 'gamma' is not a tone curve (log, linear or eq)",
         false},
        {{"-o", "x.png", "--depth", "12"},
         "--depth: '12' is not a depth in bits per channel (8 or 16)",
         false},
        {{"-o", "x.png", "--gradient", "#000000:0,#FFFFFF:2"},
         "--gradient: stop 2: the position 2 is outside 0 to 1",
         false},
        // Refused before a stop is read.
        {{"-o", "x.png", "--gradient", StopsText(257)},
         "--gradient: more than 256 stops (257 in the list)",
         false},
        {{"-o", "x.png", "--gradient", StopsText(1'000'000)},
         "--gradient: more than 256 stops (1000000 in the list)",
         false},
        {{"-o", "x.png", "--gradient", StopsText(2, 128 * 1024 + 1)},
         "--gradient: a list of stops of 131073 bytes, more than 131072",
         false},
        {{"-o", "x.png", "--max-memory", "-1"},
         "--max-memory: '-1' is not a number of bytes (such as 4G, 512M or 65536)",
         false},
        {{"-o", "x.png", "--max-memory", "99999999999T"},
         "--max-memory: '99999999999T' is not a number of bytes (such as 4G, 512M or 65536)",
         false},
        // A huge value is quoted by its first 60 bytes, never cutting a character in two.
        {{"-o", "x.png", "--gamma", std::string(59, '9') + "\u00e9" + std::string(100000, '9')},
         "--gamma: '" + std::string(59, '9') +
             "\u2026' is not a number above 0 (with '.' as the "
             "decimal point)",
         false},
        {{"-o", "x.png", "--gradient", std::string(100000, 'z')},
         "--gradient: '" + std::string(60, 'z') +
             "\u2026' is neither a known gradient (viridis, magma, inferno, fire, grey) nor a "
             "list of #RRGGBB:POSITION stops",
         false},
        {{"-o", "x.png", "--gradient", "#" + std::string(100000, 'z')},
         "--gradient: stop 1 ('#" + std::string(59, 'z') +
             "\u2026') has no position; write #RRGGBB:POSITION",
         false},
        {{std::string(100000, '-')}, "unknown option '" + std::string(60, '-') + "\u2026'", true},
    };
    for (const Case& c : cases) {
        try {
            Parse(c.args);
            // Reached only if Parse returned, so input that is wrongly accepted fails here instead
            // of passing silently. An exception of another type is not caught below, and
            // GoogleTest reports it as a failure of the whole test.
            ADD_FAILURE() << "accepted " << testing::PrintToString(c.args);
        } catch (const run::UsageError& error) {
            EXPECT_EQ(error.what(), c.message) << testing::PrintToString(c.args);
            EXPECT_EQ(error.WantsHint(), c.hint) << c.message;
        }
    }
}

TEST_F(ParseOptionsTest, AViewAndAPlaneExcludeEachOtherOnlyOnTheCommandLine) {
    // The conflict must be found in either order, and also with another option between the two or
    // with the value joined by "=".
    for (const Args& both : {Args{"--plane", "x-y", "--view", "0,0"},
                             Args{"--view", "0,0", "-o", "x.png", "--plane=z-y"}}) {
        Args args{"-o", "x.png"};
        args.insert(args.end(), both.begin(), both.end());
        EXPECT_THROW(Parse(args), run::UsageError) << testing::PrintToString(args);
    }
    // A picture records both; a plane given after it replaces the view it recorded.
    run::RenderSettings viewed = run::InitialSettings();
    // The recorded settings still hold the default plane beside this view, so the picture carries
    // both without that counting as a conflict.
    viewed.view = render::ViewAngles{10, 20, 30};
    picture = run::RecordSettings(viewed, "9.9", "");
    // With nothing else on the line, the recorded view stands.
    EXPECT_EQ(Parse({"--from", "p.png", "-o", "x.png"}).settings.view, viewed.view);
    const RunOptions replanned = Parse({"--from", "p.png", "--plane", "x-z", "-o", "x.png"});
    EXPECT_FALSE(replanned.settings.view.has_value());
    EXPECT_EQ(replanned.settings.plane, render::Plane::XZ);
    // Here the plane comes first, so --from replaces it with the recorded settings and the view
    // survives. The order decides the outcome, not the mere presence of --plane.
    EXPECT_EQ(Parse({"--plane", "x-z", "--from", "p.png", "-o", "x.png"}).settings.view,
              viewed.view);
}

TEST_F(ParseOptionsTest, DensityOnlyOptionsAndTheMemoryLimit) {
    // The memory figures follow from four bytes per pixel and thread. 1024 x 1024 x 4 is 4194304
    // bytes, just over 4095K = 4193280; both would round to 4.0 MiB, and the message gives exact
    // bytes. Two threads double it to 8.0 MiB. 40000 x 30000 x 4 is 4.8 billion bytes, about 4.5
    // GiB, which exceeds the 4.0 GiB that applies when no limit is given.
    const struct {
        Args args;
        std::string message;
    } cases[] = {
        {{"--counts", "c.npy", "-o", "x.png"},
         "--counts: only a density image (--type density) has counts"},
        {{"--type", "density", "--counts", "c.npz", "-o", "x.png"},
         "--counts: 'c.npz' is not a .npy file"},
        {{"--type", "line", "--depth", "16", "-o", "x.png"},
         "--depth: 16 bits per channel are written only for a PNG of a density image (--type "
         "density -o NAME.png)"},
        {{"--type", "density", "--depth", "16", "-o", "-"},
         "--depth: 16 bits per channel are written only for a PNG of a density image (--type "
         "density -o NAME.png)"},
        {{"--type", "density", "--size", "1024x1024", "--max-memory", "4095K", "-o", "x.png"},
         "--max-memory: the counters of a 1024x1024 image need 4194304 bytes, more than the "
         "limit of 4193280 bytes; choose a smaller --size or raise --max-memory"},
        {{"--type", "density", "--size", "1024x1024", "--trajectories", "16", "-j", "2",
          "--max-memory", "6M", "-o", "x.png"},
         "--max-memory: the counters of a 1024x1024 image on 2 threads need 8.0 MiB, more than "
         "the limit of 6.0 MiB; choose a smaller --size or -j or raise --max-memory"},
        {{"--type", "density", "--size", "40000x30000", "-o", "x.png"},
         "--max-memory: the counters of a 40000x30000 image need 4.5 GiB, more than the limit of "
         "4.0 GiB; choose a smaller --size or raise --max-memory"},
    };
    for (const auto& c : cases) {
        try {
            Parse(c.args);
            ADD_FAILURE() << "accepted " << testing::PrintToString(c.args);
        } catch (const run::UsageError& error) {
            // The message is a std::string, so this compares contents and not pointers, although
            // what() gives a plain character pointer.
            EXPECT_EQ(error.what(), c.message) << testing::PrintToString(c.args);
        }
    }
    // Exactly at the limit is allowed; the limit counts only a density picture.
    EXPECT_NO_THROW(
        Parse({"--type", "density", "--size", "1024x1024", "--max-memory", "4M", "-o", "x.png"}));
    // The same size is refused above as a density picture. Here the type is the default dots,
    // which need no counters, so the memory limit does not come into play.
    EXPECT_NO_THROW(Parse({"--size", "40000x30000", "-o", "x.png"}));
    // One trajectory is counted on one thread, whatever -j says.
    EXPECT_NO_THROW(Parse({"--type", "density", "--size", "1024x1024", "--trajectories", "1", "-j",
                           "2", "--max-memory", "4M", "-o", "x.png"}));
}

TEST_F(ParseOptionsTest, LargeSizesAreFineForPng) {
    EXPECT_EQ(Parse({"--size", "40000x30000", "-o", "x.png"}).settings.size,
              (ImageSize{40000, 30000}));
    // 32768 x 32767 is 1,073,709,056 pixels, which a BMP still accepts, while the 1.2 billion of
    // 40000 x 30000 are refused for it. The size limit therefore lies between the two and concerns
    // the total, not the length of a side.
    EXPECT_EQ(Parse({"--size", "32768x32767", "-o", "x.bmp"}).settings.size,
              (ImageSize{32768, 32767}));
}

// --- settings carried by a picture ------------------------------------------------------------

run::RenderSettings UnusualSettings() {
    // Differs from the defaults nearly everywhere, so a setting lost on the way into or out of a
    // picture is noticed.
    run::RenderSettings s = run::InitialSettings();
    // Spaces, a "$" prefix, an empty text and decimal commas must survive as typed, because a
    // picture records the fields as text and not as parsed numbers.
    s.fields = {" 12,5", "$1C", "", "0x10", "-0,5 ", "-7", "33"};
    s.thickness = "9 ";
    s.plane = render::Plane::XZ;
    s.type = render::DrawType::Density;
    s.foreground = gfx::RGB(1, 2, 3);
    s.background = gfx::RGB(250, 128, 0);
    s.size = {101, 51};
    // Set to a comma to show that it governs the field texts alone: the numbers further down are
    // still recorded with a point.
    s.decimalSeparator = ',';
    s.view = render::ViewAngles{-30, 0.1, 1e-7};
    s.tone = render::Tone::Linear;
    s.gamma = 0.3;
    s.exposure = 1e3;
    s.gradient = "#000000:0,#ff8000:0.5,#FFFFFF:1";
    s.supersample = 3;
    // Sixteen bits are accepted only for a density image written as PNG, so the density type above
    // is required, and a test that reads these settings back must name a .png output.
    s.depth = 16;
    s.trajectories = 5;
    return s;
}

TEST_F(ParseOptionsTest, FromTakesEverySettingAtItsPlaceInTheLine) {
    // The empty last argument means the run was not stopped, so no such entry is recorded.
    picture = run::RecordSettings(UnusualSettings(), "9.9", "");
    const RunOptions o =
        Parse({"-a", "1", "--count", "5", "--from", "p.png", "--count", "7", "-o", "x.png"});
    // What came before --from (a and the first count) is overwritten by the picture, and what
    // comes after (count 7) overrides it. The output is not among the recorded settings and comes
    // from the line itself.
    RunOptions expected = Plain();
    expected.settings = UnusualSettings();
    expected.settings.fields.Count = "7";
    expected.output = "x.png";
    EXPECT_EQ(Describe(o), Describe(expected));
    // The picture is asked for exactly once, under the name given on the line.
    EXPECT_EQ(picturesRead, (std::vector<std::string>{"p.png"}));
}

TEST_F(ParseOptionsTest, RecordedSettingsListVersionThenSettingsThenSeparator) {
    const auto texts = run::RecordSettings(UnusualSettings(), "9.9", "step 9: Overflow");
    // One version, 21 settings, the separator and the reason for stopping make 24. This has to be
    // an ASSERT, which leaves the test on failure, because the indexing below would otherwise run
    // past the end of a shorter list.
    ASSERT_EQ(texts.size(), 24u);
    EXPECT_EQ(texts.front(), (render::PngText{"Quivvel:version", "9.9"}));
    EXPECT_EQ(texts[1], (render::PngText{"Quivvel:a", " 12,5"}));
    EXPECT_EQ(texts[10], (render::PngText{"Quivvel:thickness", "9 "}));
    EXPECT_EQ(texts[11], (render::PngText{"Quivvel:fg", "#010203"}));
    EXPECT_EQ(texts[13], (render::PngText{"Quivvel:size", "101x51"}));
    // quivvel-render's own settings, numbers always with ".".
    EXPECT_EQ(texts[14], (render::PngText{"Quivvel:view", "-30,0.1,1e-07"}));
    EXPECT_EQ(texts[15], (render::PngText{"Quivvel:tone", "linear"}));
    EXPECT_EQ(texts[16], (render::PngText{"Quivvel:gamma", "0.3"}));
    EXPECT_EQ(texts[17], (render::PngText{"Quivvel:exposure", "1000"}));
    EXPECT_EQ(texts[18], (render::PngText{"Quivvel:gradient", "#000000:0,#ff8000:0.5,#FFFFFF:1"}));
    EXPECT_EQ(texts[19], (render::PngText{"Quivvel:aa", "3"}));
    EXPECT_EQ(texts[20], (render::PngText{"Quivvel:depth", "16"}));
    EXPECT_EQ(texts[21], (render::PngText{"Quivvel:trajectories", "5"}));
    EXPECT_EQ(texts[22], (render::PngText{"Quivvel:decimal-separator", ","}));
    EXPECT_EQ(texts[23], (render::PngText{"Quivvel:stopped", "step 9: Overflow"}));
    // Without a reason for stopping, the last entry is left out altogether rather than recorded as
    // empty.
    EXPECT_EQ(run::RecordSettings(UnusualSettings(), "9.9", "").size(), 23u);
}

TEST_F(ParseOptionsTest, FromIgnoresOtherKeysAndRefusesWhatItCannotUse) {
    // The version entry marks the picture as one with recorded settings. A key with another prefix
    // and an unknown key with the right prefix are both skipped, so a picture with settings this
    // program does not know can still be used.
    picture = {
        {"Quivvel:version", "1"}, {"Software", "x"}, {"Quivvel:later", "y"}, {"Quivvel:a", "3"}};
    EXPECT_EQ(Parse({"--from", "p.png", "-o", "x.bmp"}).settings.fields.a, "3");

    struct Case {
        std::vector<render::PngText> picture;
        std::string message;
    };
    // A lone setting without the version entry counts as no settings at all. A bad recorded value
    // gets the same wording as the option on the line, with the picture's name in front. An
    // unknown key is ignored when it appears once but refused when it appears twice, so duplicates
    // are checked before or apart from the lookup of known names.
    const std::vector<Case> cases{
        {{{"Quivvel:a", "3"}}, "--from p.png: the picture records no Quivvel settings"},
        {{}, "--from p.png: the picture records no Quivvel settings"},
        {{{"Quivvel:version", "1"}, {"Quivvel:plane", "q"}},
         "--from p.png: --plane: 'q' is not a plane (x-y, z-y or x-z)"},
        {{{"Quivvel:version", "1"}, {"Quivvel:decimal-separator", ""}},
         "--from p.png: decimal-separator: '' is not one character"},
        {{{"Quivvel:version", "1"}, {"Quivvel:decimal-separator", "0"}},
         "--from p.png: decimal-separator: '0' is neither '.' nor ','"},
        // Which of two values was meant is not guessed, even when both are the same.
        {{{"Quivvel:version", "1"}, {"Quivvel:count", "5"}, {"Quivvel:count", "6"}},
         "--from p.png: the picture records 'Quivvel:count' twice"},
        {{{"Quivvel:version", "1"}, {"Quivvel:later", "y"}, {"Quivvel:later", "y"}},
         "--from p.png: the picture records 'Quivvel:later' twice"},
        {{{"Quivvel:version", "1"}, {"Quivvel:version", "1"}},
         "--from p.png: the picture records 'Quivvel:version' twice"},
    };
    for (const Case& c : cases) {
        // Sets the fixture's member, which the reader returns during the Parse below; the struct's
        // field of the same name is only the source.
        picture = c.picture;
        try {
            Parse({"--from", "p.png", "-o", "x.bmp"});
            ADD_FAILURE() << "accepted " << c.message;
        } catch (const run::UsageError& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

TEST_F(ParseOptionsTest, APictureThatCannotBeReadIsAUsageError) {
    // The return type is spelled out because the body only throws: it would otherwise be deduced
    // as void and not fit the reader that ParseOptions expects.
    const auto failing = [](const std::string& name) -> std::vector<render::PngText> {
        throw rtl::EFOpenError(rtl::CannotOpenFileMessage(name));
    };
    try {
        // Calls ParseOptions directly because the fixture's Parse supplies its own reader, which
        // does not fail. The file error must arrive as a run::UsageError with the option's name in
        // front; if it passed through unchanged, the handler below would not catch it.
        cli::ParseOptions({"--from", "gone.png", "-o", "x.bmp"}, run::InitialSettings(), failing);
        ADD_FAILURE() << "accepted";
    } catch (const run::UsageError& error) {
        // Both sides are character pointers here, so EXPECT_STREQ is needed; EXPECT_EQ would
        // compare the addresses.
        EXPECT_STREQ(error.what(), "--from: Cannot open file gone.png");
    }
}

}  // namespace
