/*
 * Runs the whole command line in process and checks its exit code, messages and files, mostly
 * against a picture made another way. The fixture passes string streams, a byte collector and an
 * interrupt flag to RunCli and gives each test its own folder. Expected pictures come from
 * WindowsImage, which renders the same settings as field texts and control values, and expected
 * failing steps from a loop over EulerStep. The decimal separator is shared state outside the
 * fixture, so it is set before and after each test.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "bitmap_checks.h"
#include "cli/parsing/help_text.h"
#include "cli/run_cli.h"
#include "gfx/canvas.h"
#include "image_assertions.h"
#include "render/engine/read_inputs.h"
#include "render/engine/render.h"
#include "render/pictures/bmp_writer.h"
#include "render/png/png_reader.h"
#include "rtl/conversions.h"
#include "rtl/exceptions.h"
#include "run/run.h"
#include "single_step.h"
#include "temp_folder.h"
#include "windows_render.h"

namespace {

using test_support::PixelsNotOf;
using test_support::SameImage;

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

// The windows' render of the given fields and controls at the view window's 640 x 480 (or
// the given size), as far as it was drawn.
gfx::Bitmap WindowsImage(const render::FieldTexts& fields, const render::ControlSettings& controls,
                         std::int32_t width = 640, std::int32_t height = 480) {
    std::optional<gfx::Bitmap> image =
        test_support::WindowsRender(fields, controls, '.', width, height);
    // An ASSERT macro returns without a value and so cannot stand in a function that returns a
    // bitmap. The failure is recorded instead, and the caller goes on with an empty image.
    EXPECT_TRUE(image) << "the fixture's render made no image";
    return image ? std::move(*image) : gfx::Bitmap();
}

// The step at which a trajectory first fails, worked out step by step: the store of the
// point, then the three truncations.
std::int32_t FirstFailingStep(const render::ParamBlock& params, double pixelScale) {
    // The loop has no bound and ends only when a step or a truncation throws, so it must be given
    // parameters that do fail. The result counts from 0, as the tool's "step N" messages do. With
    // a pixel scale of 0 the truncations see only zeros while the point is finite, which leaves
    // the failure to EulerStep.
    render::Point3 p = render::StartPoint;
    for (std::int32_t i = 0;; ++i) {
        try {
            p = render::EulerStep(p, params);
            render::ScaledPixel(p.x, pixelScale);
            render::ScaledPixel(p.y, pixelScale);
            render::ScaledPixel(p.z, pixelScale);
        } catch (const rtl::EMathError&) {
            return i;
        }
    }
}

// Converted from the same text the field starts with, because 8/3 is a different double and would
// lead to a different trajectory.
const double kFieldC = static_cast<double>(rtl::StrToFloat("2.66666666666667"));

// GoogleTest builds a new fixture for each test, so the folder, the captured output and the
// interrupt flag start afresh every time.
class CliRun : public testing::Test {
  protected:
    // The separator outlives a test. Setting it on both sides keeps a test that switches to a
    // comma from changing how later tests read numbers, even if a fatal assertion ends that test
    // early.
    void SetUp() override { rtl::SetDecimalSeparator('.'); }
    void TearDown() override { rtl::SetDecimalSeparator('.'); }

    // Clears the two text streams first, so out and err hold the last run's text only.
    // standardOutput is not cleared and gathers the bytes of every run in a test.
    int Run(const Args& args) {
        out.str("");
        err.str("");
        const cli::CliEnvironment env{
            out,
            err,
            false,
            [this](const void* data, std::size_t size) {
                // The bytes are kept even when the answer is a failure. The flag is read at each
                // call through the captured fixture, so a test can make writing fail between two
                // runs.
                const auto* bytes = static_cast<const std::uint8_t*>(data);
                standardOutput.insert(standardOutput.end(), bytes, bytes + size);
                return standardOutputWorks;
            },
            &interrupted,
            {}};
        return cli::RunCli(args, env);
    }

    std::string Path(const std::string& name) const { return folder.In(name); }

    Bytes FileBytes(const std::string& name) const { return test_support::FileBytes(Path(name)); }
    void PutFile(const std::string& name, const std::string& content) const {
        // The temporary stream closes at the end of the statement, so the content is on disk
        // before the next run reads it.
        std::ofstream(Path(name), std::ios::binary) << content;
    }
    std::vector<std::string> Folder() const { return folder.Names(); }

    test_support::TempFolder folder{"quivvel-cli"};
    // Initialised from folder, so it has to stay declared after it: members are built in the order
    // of their declaration.
    const fs::path dir = folder.Path();
    std::ostringstream out;
    std::ostringstream err;
    Bytes standardOutput;
    bool standardOutputWorks = true;
    // Run passes its address, so a test sets it before a run and the render finds it already set.
    volatile std::sig_atomic_t interrupted = 0;
};

// --- the same picture as the windows ----------------------------------------------------------

struct Scene {
    // Holds no output option; each user of a scene appends its own -o.
    Args args;
    // Makes the same choice on the windows' side. It starts from the initial field texts and
    // default controls, so a scene changes only what its options change.
    std::function<void(render::FieldTexts&, render::ControlSettings&)> windows;
};

// The list is built at the first call and shared by reference afterwards. The PNG test takes its
// scene by index 4, so a new scene goes after that one or the index there has to change.
const std::vector<Scene>& Scenes() {
    using F = render::FieldTexts;
    using C = render::ControlSettings;
    // The thickness "abc" scene changes only the line type on the windows' side: a thickness that
    // is no number keeps the default and is no error, unlike a bad value for a field such as -a.
    static const std::vector<Scene> scenes{
        {{}, [](F&, C&) {}},
        {{"--plane", "z-y"}, [](F&, C& c) { c.planeIndex = 1; }},
        {{"--plane", "x-z", "--type", "line"},
         [](F&, C& c) {
             c.planeIndex = 2;
             c.typeIndex = 1;
         }},
        {{"--type", "line", "--thickness", "3"},
         [](F&, C& c) {
             // The control holds the thickness as a number, while the fields further down stay
             // text and are converted by the render itself.
             c.typeIndex = 1;
             c.thickness = 3;
         }},
        {{"--type", "line", "--thickness", "6", "--fg", "#FF8000", "--bg", "#102030"},
         [](F&, C& c) {
             c.typeIndex = 1;
             c.thickness = 6;
             c.foreground = gfx::RGB(0xFF, 0x80, 0x00);
             c.background = gfx::RGB(0x10, 0x20, 0x30);
         }},
        {{"--thickness", "5", "--fg", "#00FF00"},
         [](F&, C& c) {
             c.thickness = 5;
             c.foreground = gfx::RGB(0, 255, 0);
         }},
        {{"--type", "line", "--thickness", "abc"}, [](F&, C& c) { c.typeIndex = 1; }},
        {{"--type", "line", "--thickness", "-2"},
         [](F&, C& c) {
             c.typeIndex = 1;
             c.thickness = -2;
         }},
        {{"--type", "line", "--thickness", "0"},
         [](F&, C& c) {
             c.typeIndex = 1;
             c.thickness = 0;
         }},
        {{"--offset-left", "100", "--offset-top", "-50"},
         [](F& f, C&) {
             f.OffsetLeft = "100";
             f.OffsetTop = "-50";
         }},
        {{"--scale", "-1.5"}, [](F& f, C&) { f.Scaling = "-1.5"; }},
        {{"--scale", "-1", "--plane", "z-y", "--offset-left", "$1A0", "--type", "line"},
         [](F& f, C& c) {
             // Field texts are passed on unconverted, so both sides must read the Pascal notation
             // $1A0 alike, as hexadecimal for 416.
             f.Scaling = "-1";
             f.OffsetLeft = "$1A0";
             c.planeIndex = 1;
             c.typeIndex = 1;
         }},
        {{"--scale", "0"}, [](F& f, C&) { f.Scaling = "0"; }},
        {{"--count", "102"}, [](F& f, C&) { f.Count = "102"; }},
        {{"--count", "-5"}, [](F& f, C&) { f.Count = "-5"; }},
        {{"-a", "28", "-b", " 46.92", "-c", "4 ", "--count", "30000", "--type", "line"},
         [](F& f, C& c) {
             f.a = "28";
             // Spaces before or after a floating point value are accepted. An integer field is
             // stricter at its end: the count "10 " is refused in the bad value test.
             f.b = " 46.92";
             f.c = "4 ";
             f.Count = "30000";
             c.typeIndex = 1;
         }},
    };
    return scenes;
}

TEST_F(CliRun, WritesTheBytesTheWindowsSaveWrites) {
    for (const Scene& scene : Scenes()) {
        // Fresh fields and controls for each scene, or the changes of one would carry over into
        // the next.
        render::FieldTexts fields = test_support::InitialFieldTexts();
        render::ControlSettings controls;
        scene.windows(fields, controls);
        const Bytes expected = render::EncodeBmp(WindowsImage(fields, controls));
        Args args = scene.args;
        args.insert(args.end(), {"-o", Path("out.bmp")});
        // A fatal check, because a failed run would leave the previous scene's out.bmp in place
        // and the comparison would read that.
        ASSERT_EQ(Run(args), run::kExitSuccess) << err.str();
        EXPECT_EQ(FileBytes("out.bmp"), expected) << testing::PrintToString(scene.args);
        // A picture of no step is written as asked, with a word that it shows nothing.
        const bool nothingDrawn = scene.args == Args{"--count", "-5"};
        EXPECT_EQ(err.str(), nothingDrawn
                                 ? "quivvel-render: warning: no step was drawn: the count is -5\n"
                                 : "");
    }
}

TEST_F(CliRun, APictureShowingNoStepIsWrittenWithAWarning) {
    struct Case {
        Args args;
        std::string warning;  // empty: none
    };
    // Steps 0 to 100 are never drawn. The count is shared among the trajectories: 10000 steps over
    // 200 give 50 each, so nothing shows, while 100000 over 8 give 12500 each and leave plenty to
    // draw.
    const std::vector<Case> cases{
        {{"--offset-left", "100000"}, "no drawn step falls inside the picture"},
        {{"--type", "line", "--offset-top", "-90000"}, "no drawn step falls inside the picture"},
        {{"--type", "density", "--offset-left", "100000"},
         "no drawn step falls inside the picture"},
        {{"--type", "density", "--trajectories", "200", "--count", "10000"},
         "no step was drawn: every trajectory is inside its first 101 steps, which are never "
         "drawn"},
        {{"--count", "50"},
         "no step was drawn: all 50 steps are inside the first 101, which are never drawn"},
        // Drawn in the background's own colour: nothing to tell apart, nothing to say.
        {{"--offset-left", "100000", "--fg", "#000000"}, ""},
        {{"--type", "density", "--trajectories", "8", "--count", "100000"}, ""},
    };
    for (const Case& c : cases) {
        Args args = c.args;
        args.insert(args.end(), {"-o", Path("blank.png")});
        EXPECT_EQ(Run(args), run::kExitSuccess) << testing::PrintToString(c.args);
        EXPECT_EQ(err.str(),
                  c.warning.empty() ? "" : "quivvel-render: warning: " + c.warning + "\n")
            << testing::PrintToString(c.args);
        EXPECT_TRUE(fs::exists(Path("blank.png")));
        // Removed after each case, so that the check for its existence proves that this run wrote
        // it.
        fs::remove(Path("blank.png"));
    }
}

TEST_F(CliRun, TheDefaultFileIsTheKnownBitmap) {
    ASSERT_EQ(Run({"-o", Path("out.bmp")}), run::kExitSuccess);
    const Bytes file = FileBytes("out.bmp");
    // 640 x 480 pixels of 4 bytes are 1'228'800, and the two BMP headers add 54.
    ASSERT_EQ(file.size(), 1'228'854u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    // Render at the default c, the field's 2.66666666666667, not 8/3.
    render::FieldTexts eightThirds = test_support::InitialFieldTexts();
    // The two values differ by only about 3e-15, but the steps magnify the difference until pixels
    // move, so the files tell them apart.
    eightThirds.c = "2.6666666666666665";
    EXPECT_NE(file, render::EncodeBmp(WindowsImage(eightThirds, {})));
}

TEST_F(CliRun, DashWritesTheBmpToStandardOutput) {
    ASSERT_EQ(Run({"--type", "line", "-o", "-"}), run::kExitSuccess);
    render::ControlSettings line;
    line.typeIndex = 1;
    EXPECT_EQ(standardOutput,
              render::EncodeBmp(WindowsImage(test_support::InitialFieldTexts(), line)));
    // The dash means the stream alone: no file is created, not even one named "-".
    EXPECT_TRUE(Folder().empty());
}

TEST_F(CliRun, UppercaseExtensionsAreUsedAsGiven) {
    ASSERT_EQ(Run({"-o", Path("A.BMP")}), run::kExitSuccess);
    ASSERT_EQ(Run({"-o", Path("B.Png")}), run::kExitSuccess);
    // The format is chosen whatever the case of the extension, and the name on disk keeps the case
    // it was given.
    EXPECT_EQ(Folder(), (std::vector<std::string>{"A.BMP", "B.Png"}));
    EXPECT_EQ(FileBytes("A.BMP").size(), 1'228'854u);
    // A PNG signature starts with the byte 0x89 and then the letters PNG, so 'P' is at index 1.
    EXPECT_EQ(FileBytes("B.Png")[1], 'P');
}

// --- PNG --------------------------------------------------------------------------------------

TEST_F(CliRun, PngHoldsTheSamePixelsAndTheSettingsAsGiven) {
    const Scene& scene = Scenes()[4];  // thick orange line on dark blue
    render::FieldTexts fields = test_support::InitialFieldTexts();
    render::ControlSettings controls;
    scene.windows(fields, controls);
    Args args = scene.args;
    // The space before the 10 is there to show that the picture records the text as typed and not
    // the number read from it.
    args.insert(args.end(), {"-a", " 10", "-o", Path("out.png")});
    ASSERT_EQ(Run(args), run::kExitSuccess) << err.str();
    fields.a = " 10";
    const Bytes file = FileBytes("out.png");
    EXPECT_TRUE(
        SameImage(render::DecodePng(file.data(), file.size()), WindowsImage(fields, controls)));
    const auto texts = render::ReadPngTexts(file.data(), file.size());
    // Looks for key and text together and anywhere in the list, so these checks do not depend on
    // the order of the entries.
    const auto has = [&texts](const std::string& key, const std::string& text) {
        return std::find(texts.begin(), texts.end(), render::PngText{key, text}) != texts.end();
    };
    EXPECT_TRUE(has("Quivvel:version", std::string(run::ProgramVersion())));
    EXPECT_TRUE(has("Quivvel:a", " 10"));
    EXPECT_TRUE(has("Quivvel:c", "2.66666666666667"));
    EXPECT_TRUE(has("Quivvel:type", "line"));
    EXPECT_TRUE(has("Quivvel:thickness", "6"));
    EXPECT_TRUE(has("Quivvel:fg", "#FF8000"));
    EXPECT_TRUE(has("Quivvel:size", "640x480"));
}

TEST_F(CliRun, FromRendersAPictureAgainByteForByte) {
    // The space in " 0.8" and the hexadecimal "$20" are deliberate: equal bytes in the second
    // picture require the recorded texts to come back exactly as they were typed.
    const Args made{"--plane",      "x-z",     "--type",  "line",
                    "--thickness",  "2",       "--scale", " 0.8",
                    "--offset-top", "$20",     "--bg",    "#203040",
                    "--size",       "300x201", "-o",      Path("first.png")};
    ASSERT_EQ(Run(made), run::kExitSuccess) << err.str();
    ASSERT_EQ(Run({"--from", Path("first.png"), "-o", Path("again.png")}), run::kExitSuccess)
        << err.str();
    EXPECT_EQ(FileBytes("again.png"), FileBytes("first.png"));

    // An option after --from changes that one setting and what the new picture records.
    ASSERT_EQ(Run({"--from", Path("first.png"), "--plane", "z-y", "-o", Path("other.png")}),
              run::kExitSuccess);
    // Builds the command that should give the same file without --from. Inserting --plane z-y at
    // the front moves the old --plane x-z to places 2 and 3, where the erase removes it. This
    // relies on --plane being the first option in made, and on the output path being the last for
    // back() to replace.
    Args expected = made;
    expected.back() = Path("expected.png");
    expected.insert(expected.begin(), {"--plane", "z-y"});
    expected.erase(expected.begin() + 2, expected.begin() + 4);
    ASSERT_EQ(Run(expected), run::kExitSuccess);
    EXPECT_EQ(FileBytes("other.png"), FileBytes("expected.png"));
    EXPECT_NE(FileBytes("other.png"), FileBytes("first.png"));
}

TEST_F(CliRun, FromUsesTheSeparatorThePictureWasMadeWith) {
    // With a comma set, "2,5" is a number; with a point it is an error. The second run can succeed
    // only if the separator comes from the picture and not from the current setting.
    rtl::SetDecimalSeparator(',');
    ASSERT_EQ(Run({"-c", "2,5", "-o", Path("comma.png")}), run::kExitSuccess) << err.str();
    rtl::SetDecimalSeparator('.');  // rendered again under another locale
    ASSERT_EQ(Run({"--from", Path("comma.png"), "-o", Path("again.png")}), run::kExitSuccess)
        << err.str();
    EXPECT_EQ(FileBytes("again.png"), FileBytes("comma.png"));
    // The pixels are compared through BMP files. Two PNG files would differ in their recorded text
    // for c, "2,5" against "2.5", although the pictures are the same.
    ASSERT_EQ(Run({"-c", "2.5", "-o", Path("dot.bmp")}), run::kExitSuccess);
    ASSERT_EQ(Run({"--from", Path("comma.png"), "-o", Path("comma.bmp")}), run::kExitSuccess);
    EXPECT_EQ(FileBytes("comma.bmp"), FileBytes("dot.bmp"));
}

TEST_F(CliRun, FromAFileThatIsNoPictureIsAUsageError) {
    PutFile("text.png", "not a picture");
    EXPECT_EQ(Run({"--from", Path("text.png"), "-o", Path("x.png")}), run::kExitUsage);
    EXPECT_EQ(err.str(), "quivvel-render: --from: Not a PNG file\n");
    EXPECT_EQ(Run({"--from", Path("none.png"), "-o", Path("x.png")}), run::kExitUsage);
    EXPECT_EQ(err.str(), "quivvel-render: --from: Cannot open file " + Path("none.png") + "\n");
    // A directory exists but cannot be read as a file, and it gets the same message as a missing
    // one.
    EXPECT_EQ(Run({"--from", dir.string(), "-o", Path("x.png")}), run::kExitUsage);
    EXPECT_EQ(err.str(), "quivvel-render: --from: Cannot open file " + dir.string() + "\n");
    EXPECT_EQ(Folder(), (std::vector<std::string>{"text.png"}));
}

// --- the size ---------------------------------------------------------------------------------

// Step 101 is the only point a count of 102 draws. Its pixel is worked out from the steps
// here, and the offsets bring it to (60, 30) of a 101 x 51 image if the centre is (50, 25).
TEST_F(CliRun, AGlowingPictureIsTheSameOnAnyThreadsAndDrawnAgainFromItsSettings) {
    const Args picture{"--type", "density", "--count", "300000",     "--trajectories",
                       "4",      "--size",  "161x97",  "--gradient", "inferno"};
    // Adds the extra options and the output to the common ones and returns the file's bytes. A
    // failed run is recorded but does not stop the test.
    const auto made = [&](const std::string& name, Args more) {
        Args args = picture;
        args.insert(args.end(), more.begin(), more.end());
        args.insert(args.end(), {"-o", Path(name)});
        EXPECT_EQ(Run(args), run::kExitSuccess) << err.str();
        return FileBytes(name);
    };
    // Equal bytes for one, two and three threads mean that neither the pixels nor the recorded
    // settings depend on how the work was divided. The third run also covers the --glow=VALUE
    // spelling.
    const Bytes one = made("one.png", {"--glow", "6,2.5", "-j1"});
    EXPECT_EQ(made("two.png", {"--glow", "6,2.5", "-j2"}), one);
    EXPECT_EQ(made("three.png", {"--glow=6,2.5", "-j3"}), one);
    EXPECT_EQ(Run({"--from", Path("one.png"), "-o", Path("again.png")}), run::kExitSuccess);
    EXPECT_EQ(FileBytes("again.png"), one);

    const auto texts = render::ReadPngTexts(one.data(), one.size());
    EXPECT_NE(std::find(texts.begin(), texts.end(), render::PngText{"Quivvel:glow", "6,2.5"}),
              texts.end());
    // Without a glow nothing new is recorded, as in the pictures made before there was one.
    const Bytes plain = made("plain.png", {});
    const auto plainTexts = render::ReadPngTexts(plain.data(), plain.size());
    EXPECT_TRUE(std::none_of(plainTexts.begin(), plainTexts.end(),
                             [](const render::PngText& t) { return t.key == "Quivvel:glow"; }));
    // The glow adds exactly one entry, so all the other settings are recorded with or without it.
    EXPECT_EQ(plainTexts.size() + 1, texts.size());
    // The glow only colours: it brightens, never darkens, and a glow of nothing added is none.
    const gfx::Bitmap lit = render::DecodePng(one.data(), one.size());
    const gfx::Bitmap dark = render::DecodePng(plain.data(), plain.size());
    std::size_t brighter = 0;
    for (std::int32_t y = 0; y < lit.Height(); ++y) {
        for (std::int32_t x = 0; x < lit.Width(); ++x) {
            const gfx::Colour a = gfx::ColourOf(lit.Row(y)[x]);
            const gfx::Colour b = gfx::ColourOf(dark.Row(y)[x]);
            // The sum of the three channels serves as the brightness, so one channel may fall if
            // the others make up for it.
            EXPECT_GE(gfx::RedOf(a) + gfx::GreenOf(a) + gfx::BlueOf(a),
                      gfx::RedOf(b) + gfx::GreenOf(b) + gfx::BlueOf(b));
            brighter += a != b;
        }
    }
    // More than a quarter of the 161 x 97 pixels, that is more than 3904 of 15617, must change
    // colour. A glow that reached only a few pixels would not pass.
    EXPECT_GT(brighter, std::size_t(lit.Width()) * std::size_t(lit.Height()) / 4);
    // The second number is how much glow is added. At 0 the pixels must match the plain picture;
    // the recorded texts are not compared.
    const Bytes none = made("none.png", {"--glow", "6,0"});
    const gfx::Bitmap unlit = render::DecodePng(none.data(), none.size());
    EXPECT_TRUE(SameImage(unlit, dark));
}

TEST_F(CliRun, SizeMovesTheCentreAsTheViewWindowsClientSizeDoes) {
    const render::ParamBlock params{10.0, 28.0,
                                    static_cast<double>(rtl::StrToFloat("2.66666666666667")), 0};
    render::Point3 p = render::StartPoint;
    // The loop runs 102 times, for steps 0 to 101, so p ends as the point of step 101, the one
    // that gets drawn.
    for (int i = 0; i <= 101; ++i) {
        p = render::EulerStep(p, params);
    }
    // The pixel scale is ten times the scale setting, so 10.0 goes with the default scale that
    // these runs use.
    const std::int32_t px = render::ScaledPixel(p.x, 10.0);
    const std::int32_t py = render::ScaledPixel(p.y, 10.0);
    const std::int32_t pz = render::ScaledPixel(p.z, 10.0);
    struct Case {
        const char* plane;
        std::int32_t left;
        std::int32_t top;
    };
    // Each offset is what remains after the centre and the point's own pixel. If px were 3, left
    // would be 60 - 50 - 3 = 7, and 50 + 3 + 7 gives column 60. Where z is an axis no centre is
    // subtracted.
    const Case cases[] = {{"x-y", 60 - 50 - px, 30 - 25 - py},
                          {"z-y", 60 - pz, 30 - 25 - py},  // z is not centred
                          {"x-z", 60 - 50 - px, 30 - pz}};
    for (const Case& c : cases) {
        ASSERT_EQ(Run({"--size", "101x51", "--count", "102", "--plane", c.plane, "--offset-left",
                       std::to_string(c.left), "--offset-top", std::to_string(c.top), "-o",
                       Path("s.png")}),
                  run::kExitSuccess)
            << err.str();
        const Bytes file = FileBytes("s.png");
        const gfx::Bitmap image = render::DecodePng(file.data(), file.size());
        ASSERT_EQ(image.Width(), 101);
        ASSERT_EQ(image.Height(), 51);
        // Comparing the whole list of points that are not black checks the position and also that
        // nothing else was drawn.
        EXPECT_EQ(PixelsNotOf(image, gfx::kBlack), (std::vector<gfx::Point>{{60, 30}})) << c.plane;
    }
}

TEST_F(CliRun, OtherSizesDrawWhatTheCoreDrawsAtThatSize) {
    // A single pixel and a single column are the narrow extremes, where nearly every line has to
    // be clipped. The third size is wider than the default and odd both ways.
    for (const auto& [w, h] : {std::pair{1, 1}, std::pair{1, 480}, std::pair{1001, 333}}) {
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        ASSERT_EQ(Run({"--size", size, "--type", "line", "-o", Path("s.bmp")}), run::kExitSuccess);
        render::ControlSettings line;
        line.typeIndex = 1;
        EXPECT_EQ(FileBytes("s.bmp"),
                  render::EncodeBmp(WindowsImage(test_support::InitialFieldTexts(), line, w, h)))
            << size;
    }
}

// --- bad values and failures ------------------------------------------------------------------

TEST_F(CliRun, ABadValueNamesItsOptionAndWritesNothing) {
    struct Case {
        Args args;
        std::string message;
    };
    // 2147483648 is one more than a 32-bit integer can hold. 1e400 and -1e309 are well formed but
    // beyond the range of a double, about 1.8e308, so they are reported as overflow and not as
    // invalid. The reading order is fixed whatever the command line says: a and c come before the
    // count, and the top offset before the left one.
    const std::vector<Case> cases{
        {{"-a", "abc"}, "-a: 'abc' is not a valid floating point value"},
        {{"-b", ""}, "-b: '' is not a valid floating point value"},
        {{"-c", "2,5"}, "-c: '2,5' is not a valid floating point value"},
        {{"--count", "10 "}, "--count: '10 ' is not a valid integer value"},
        {{"--count", "2147483648"}, "--count: '2147483648' is not a valid integer value"},
        {{"--scale", "x"}, "--scale: 'x' is not a valid floating point value"},
        {{"--offset-top", "1.5"}, "--offset-top: '1.5' is not a valid integer value"},
        {{"--offset-left", "0x"}, "--offset-left: '0x' is not a valid integer value"},
        {{"-a", "1e400"}, "-a: '1e400': Floating point overflow"},
        {{"--scale", "-1e309"}, "--scale: '-1e309': Floating point overflow"},
        // Only the first field that fails, in the order the fields are read.
        {{"--count", "x", "-a", "y"}, "-a: 'y' is not a valid floating point value"},
        {{"--offset-left", "p", "--offset-top", "q"},
         "--offset-top: 'q' is not a valid integer value"},
        {{"-c", "1e400", "--count", "z"}, "-c: '1e400': Floating point overflow"},
    };
    for (const Case& c : cases) {
        Args args = c.args;
        args.insert(args.end(), {"-o", Path("x.bmp")});
        EXPECT_EQ(Run(args), run::kExitUsage) << c.message;
        EXPECT_EQ(err.str(), "quivvel-render: " + c.message + "\n");
    }
    EXPECT_TRUE(Folder().empty());
}

TEST_F(CliRun, CommandLineErrorsGiveTheHint) {
    EXPECT_EQ(Run({"--bogus"}), run::kExitUsage);
    EXPECT_EQ(err.str(),
              "quivvel-render: unknown option '--bogus'\n"
              "Try 'quivvel-render --help' for more information.\n");
    // An unsuitable file name is a usage error as well, but its message comes without the line
    // that points to --help.
    EXPECT_EQ(Run({"-o", Path("x.jpg")}), run::kExitUsage);
    EXPECT_EQ(err.str(), "quivvel-render: -o: '" + Path("x.jpg") +
                             "' is not a .bmp, .png, .svg, .obj or .ply file nor - for standard "
                             "output\n");
    EXPECT_EQ(out.str(), "");
}

TEST_F(CliRun, AFailingStepWritesNothingAndLeavesAnEarlierFile) {
    struct Case {
        Args args;
        std::string message;
    };
    const std::vector<Case> cases{
        {{"-a", "1000"}, "step 9: Invalid floating point operation"},
        // With no pixels to truncate, the point itself overflows later.
        {{"-a", "1000", "--scale", "0"},
         "step " + std::to_string(FirstFailingStep({1000.0, 28.0, kFieldC, 0}, 0.0)) +
             ": Floating point overflow"},
        {{"--scale", "1e308"}, "Floating point overflow"},  // ten times it, before any step
    };
    // Both files exist before the first case, so a run that opened its output before the render
    // had succeeded would destroy the old content.
    PutFile("x.bmp", "earlier");
    PutFile("x.png", "earlier");
    for (const Case& c : cases) {
        for (const char* name : {"x.bmp", "x.png"}) {
            Args args = c.args;
            args.insert(args.end(), {"-o", Path(name)});
            EXPECT_EQ(Run(args), run::kExitFailure) << c.message;
            EXPECT_EQ(err.str(), "quivvel-render: " + c.message + "\n");
        }
    }
    EXPECT_EQ(FileBytes("x.bmp"), (Bytes{'e', 'a', 'r', 'l', 'i', 'e', 'r'}));
    // The exact list also shows that no temporary file stays behind after a failure.
    EXPECT_EQ(Folder(), (std::vector<std::string>{"x.bmp", "x.png"}));
}

TEST_F(CliRun, StartsWhoseStepsFailAreRefusedBeforeAnyWork) {
    // Trajectory 84702 starts at x = 84.801 and fails at step 340, long after the render began.
    for (const char* keep : {"--jobs=1", "--keep-partial"}) {
        // 100000000 steps over 200000 trajectories are 500 each, enough to reach the failing step
        // 340. The refusal is a usage error even with --keep-partial, since there is no partial
        // picture before the work starts.
        EXPECT_EQ(Run({"--type", "density", "--trajectories", "200000", "--count", "100000000",
                       keep, "-o", Path("many.png")}),
                  run::kExitUsage);
        EXPECT_NE(err.str().find("quivvel-render: --trajectories: trajectory 84702 starts at "
                                 "x = 84.801"),
                  std::string::npos)
            << err.str();
        // Trajectories are numbered from 1, so if number 84702 is the first to fail, 84701 of them
        // work.
        EXPECT_NE(err.str().find("at most 84701 trajectories work"), std::string::npos);
    }
    EXPECT_TRUE(Folder().empty());
}

TEST_F(CliRun, KeepPartialWritesTheImageDrawnUpToTheFailingStep) {
    render::FieldTexts fields = test_support::InitialFieldTexts();
    // With this negative c the point grows until a coordinate no longer fits its truncation. That
    // happens late enough for some steps to have been drawn.
    fields.c = "-0.5";
    const gfx::Bitmap partial = WindowsImage(fields, {});
    // An all-black image would make the comparisons below pass without showing that anything was
    // kept.
    ASSERT_FALSE(PixelsNotOf(partial, gfx::kBlack).empty()) << "the fixture draws nothing";

    // The exit code still reports the failure although a file is written, so a script can tell a
    // partial picture from a whole one.
    EXPECT_EQ(Run({"-c", "-0.5", "--keep-partial", "-o", Path("p.bmp")}), run::kExitFailure);
    const std::string stopped = "step " +
                                std::to_string(FirstFailingStep({10.0, 28.0, -0.5, 0}, 10.0)) +
                                ": Invalid floating point operation";
    EXPECT_EQ(err.str(), "quivvel-render: " + stopped + "\n");
    EXPECT_EQ(FileBytes("p.bmp"), render::EncodeBmp(partial));

    EXPECT_EQ(Run({"-c", "-0.5", "--keep-partial", "-o", Path("p.png")}), run::kExitFailure);
    const Bytes png = FileBytes("p.png");
    EXPECT_TRUE(SameImage(render::DecodePng(png.data(), png.size()), partial));
    const auto texts = render::ReadPngTexts(png.data(), png.size());
    // The reason for stopping comes after all the settings, with the same words as the message on
    // standard error but without the program's name.
    EXPECT_EQ(texts.back(), (render::PngText{"Quivvel:stopped", stopped}));

    // With nothing drawn yet there is nothing to keep.
    EXPECT_EQ(Run({"--scale", "1e308", "--keep-partial", "-o", Path("none.bmp")}),
              run::kExitFailure);
    EXPECT_FALSE(fs::exists(Path("none.bmp")));
}

TEST_F(CliRun, AWriteFailureIsTheFilesError) {
    // The missing folder is not created; the run fails and names the path as it was given.
    EXPECT_EQ(Run({"-o", Path("missing/x.bmp")}), run::kExitFailure);
    EXPECT_EQ(err.str(), "quivvel-render: Cannot create file " + Path("missing/x.bmp") + "\n");
    // From here the byte collector answers false, which stands for a closed or full standard
    // output. Both picture types must report it.
    standardOutputWorks = false;
    for (const char* type : {"dots", "line"}) {
        EXPECT_EQ(Run({"--type", type, "-o", "-"}), run::kExitFailure);
        EXPECT_EQ(err.str(), "quivvel-render: Stream write error\n");
    }
    EXPECT_TRUE(Folder().empty());
}

TEST_F(CliRun, AnInterruptedRenderWritesNothing) {
    // Set before the run starts, so the outcome does not depend on timing as it would with a real
    // signal.
    interrupted = 1;
    for (const char* name : {"x.bmp", "x.png"}) {
        EXPECT_EQ(Run({"--count", "3000000", "-o", Path(name)}), run::kExitInterrupted);
        EXPECT_EQ(err.str(), "quivvel-render: interrupted; nothing written\n");
    }
    EXPECT_EQ(Run({"-o", "-"}), run::kExitInterrupted);
    // Run never clears these bytes, so this covers all the runs so far.
    EXPECT_TRUE(standardOutput.empty());
    // A density picture with its counts, 16 bits deep: neither file.
    EXPECT_EQ(Run({"--type", "density", "--depth", "16", "--count", "3000000", "--counts",
                   Path("c.npy"), "-o", Path("d.png")}),
              run::kExitInterrupted);
    EXPECT_TRUE(Folder().empty());
}

TEST_F(CliRun, HelpAndVersionGoToStandardOutput) {
    EXPECT_EQ(Run({"--help"}), run::kExitSuccess);
    EXPECT_TRUE(out.str().starts_with("Usage: quivvel-render [OPTION]... -o FILE\n"));
    EXPECT_NE(out.str().find("(default 2.66666666666667)"), std::string::npos);
    EXPECT_NE(out.str().find("--keep-partial"), std::string::npos);
    EXPECT_EQ(Run({"--version"}), run::kExitSuccess);
    // Only the first line is compared, which leaves the rest of the version text free to change.
    EXPECT_EQ(out.str().substr(0, out.str().find('\n')),
              "quivvel-render (Quivvel) " + std::string(run::ProgramVersion()));
    EXPECT_EQ(err.str(), "");
    out.setstate(std::ios::badbit);  // a closed standard output
    // Called without Run, with no byte writer and no interrupt flag, since help uses neither. The
    // bad bit makes each write to out fail, which has to show in the exit code. err was just seen
    // to be empty, so it holds this one message.
    EXPECT_EQ(cli::RunCli({"--help"}, {out, err, false, {}, nullptr, {}}), run::kExitFailure);
    EXPECT_EQ(err.str(), "quivvel-render: write error\n");
}

}  // namespace
