// quivvel-render --frames through its entry point: each frame is the picture of its own
// settings, the numbered files, the frame range, the refusals, failures, Ctrl+C, and the video
// pipe to ffmpeg (played here by small scripts that stand in for it).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "cli/run_cli.h"
#include "render/png/png_reader.h"
#include "rtl/conversions.h"
#include "run/run.h"
#include "temp_folder.h"
#include "windows_render.h"

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

// Runs the command line in-process through cli::RunCli, so a test can compare the exit status, the
// exact error text and the files left behind. gtest builds a new fixture for each test, which
// gives every test its own folder, streams and interrupt flag. RunTo adds an output path inside
// the folder and calls Run; tests that need another kind of output pass their own -o to Run.
class AnimationCli : public testing::Test {
  protected:
    // The separator is set through a free function and outlives the fixture. A test that switches
    // to ',' would otherwise change how "0.5" is read in the tests after it, so it is put back on
    // both sides.
    void SetUp() override { rtl::SetDecimalSeparator('.'); }
    void TearDown() override { rtl::SetDecimalSeparator('.'); }

    int Run(const Args& args) {
        // Cleared before each run so that err holds the messages of the latest run alone; the
        // tests compare it whole.
        err.str("");
        // The interrupt flag goes in by address, not by value, so a test sets the member before it
        // calls Run.
        const cli::CliEnvironment env{
            out, err, false, [](const void*, std::size_t) {
                                          return false; }, &interrupted, {}};
        return cli::RunCli(args, env);
    }
    // Runs `args` writing to `output` in the folder; the exit status.
    int RunTo(Args args, const std::string& output) {
        // `args` is a copy, so the caller's list can be used again with another output name.
        args.insert(args.end(), {"-o", Path(output)});
        return Run(args);
    }

    std::string Path(const std::string& name) const { return folder.In(name); }
    Bytes FileBytes(const std::string& name) const { return test_support::FileBytes(Path(name)); }
    // Tests compare this list as a whole with vectors in ascending order, so both an extra file
    // and a missing one make them fail.
    std::vector<std::string> Folder() const { return folder.Names(); }

    test_support::TempFolder folder{"quivvel-animation"};
    // Initialized from `folder`, so it must stay declared after it: members are built in the order
    // of their declaration.
    const fs::path dir = folder.Path();
    std::ostringstream out;
    std::ostringstream err;
    // The type a signal handler may write to. Tests set it by hand in place of a real Ctrl+C.
    volatile std::sig_atomic_t interrupted = 0;
};

// Takes `a` by value and appends `b`, so shared option lists stay unchanged and the options of `b`
// come last.
Args Joined(Args a, const Args& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Gives the expected names for frames `first` to `last`, both included, with at least five digits:
// frame 7 of "f" is "f-00007.png".
std::vector<std::string> Numbered(const std::string& stem, const std::string& extension,
                                  std::int32_t first, std::int32_t last) {
    std::vector<std::string> names;
    for (std::int32_t frame = first; frame <= last; ++frame) {
        std::string number = std::to_string(frame);
        // The min keeps the unsigned subtraction from wrapping: a six-digit number gives 5 - 5 = 0
        // zeros, where 5 - 6 would ask for an enormous count.
        number.insert(0, 5 - std::min<std::size_t>(5, number.size()), '0');
        names.push_back(stem + "-" + number + extension);
    }
    return names;
}

// --- each frame is the picture of its settings -------------------------------------------------

struct SweepCase {
    // Put into the failure messages to tell which case broke.
    const char* what;
    // Must hold --frames with its value, because the test cuts that pair out again to make the
    // single pictures.
    Args shared;  // every frame's options
    Args sweeps;
    // One entry for each frame, in order; the test takes the expected number of files from the
    // size of this list.
    std::vector<Args> frames;  // the options that give each frame as a single picture
};

// The expected values lie evenly between the two ends, first + (last - first) * k / (N - 1) for k
// from 0. So a=10:20 over 5 frames moves by 2.5 and count=1000:20000 by 4750. In the thirds,
// 1.6666666666666665 is the double just below the one nearest 5/3, so the last bit counts. A
// single frame has no interval to divide and takes the first value.
const std::vector<SweepCase>& SweepCases() {
    static const std::vector<SweepCase> cases{
        {"dots, a decimal field and a whole one",
         {"--size", "200x150", "--scale", "0.5", "--frames", "5"},
         {"--sweep", "a=10:20", "--sweep", "count=1000:20000"},
         {{"-a", "10", "--count", "1000"},
          {"-a", "12.5", "--count", "5750"},
          {"-a", "15", "--count", "10500"},
          {"-a", "17.5", "--count", "15250"},
          {"-a", "20", "--count", "20000"}}},
        {"a line, offsets rounded to the nearest, halves away from zero",
         {"--type", "line", "--size", "160x120", "--count", "3000", "--frames", "5"},
         {"--sweep", "offset-left=0:30", "--sweep", "offset-top=0:-2"},
         {{"--offset-left", "0", "--offset-top", "0"},
          {"--offset-left", "8", "--offset-top", "-1"},   // 7.5, -0.5
          {"--offset-left", "15", "--offset-top", "-1"},  // -1
          {"--offset-left", "23", "--offset-top", "-2"},  // 22.5, -1.5
          {"--offset-left", "30", "--offset-top", "-2"}}},
        {"thirds in c and the scale, as their shortest texts",
         {"--size", "120x90", "--count", "5000", "--frames", "4"},
         {"--sweep", "c=2:3", "--sweep", "scale=1:2"},
         {{"-c", "2", "--scale", "1"},
          {"-c", "2.3333333333333335", "--scale", "1.3333333333333333"},
          {"-c", "2.6666666666666665", "--scale", "1.6666666666666665"},
          {"-c", "3", "--scale", "2"}}},
        {"a density picture turning, its gamma and exposure moving",
         {"--type", "density", "--view", "0,10,5", "--size", "160x120", "--scale", "0.4", "--count",
          "30000", "--frames", "3"},
         {"--sweep", "yaw=0:90", "--sweep", "gamma=0.5:1", "--sweep", "exposure=2:1"},
         {{"--view", "0,10,5", "--gamma", "0.5", "--exposure", "2"},
          {"--view", "45,10,5", "--gamma", "0.75", "--exposure", "1.5"},
          {"--view", "90,10,5", "--gamma", "1", "--exposure", "1"}}},
        {"a swept pitch brings a view of its own",
         {"--type", "line", "--size", "100x100", "--scale", "0.3", "--frames", "3"},
         {"--sweep", "pitch=-30:30"},
         {{"--view", "0,-30"}, {"--view", "0,0"}, {"--view", "0,30"}}},
        {"one frame is the first value",
         {"--size", "64x48", "--count", "2000", "--frames", "1"},
         {"--sweep", "b=20:40"},
         {{"-b", "20"}}},
    };
    return cases;
}

// Renders the animation once, then each frame by itself with its values written out, and compares
// whole files. A PNG also carries its settings as texts, so equal bytes mean equal recorded
// settings as well as equal pixels.
TEST_F(AnimationCli, EachFrameIsTheSinglePictureOfItsSettings) {
    for (const SweepCase& c : SweepCases()) {
        // Emptied for each case, or the frames and single.png of the case before would spoil the
        // exact listing below.
        fs::remove_all(dir);
        fs::create_directory(dir);
        ASSERT_EQ(RunTo(Joined(c.shared, c.sweeps), "f.png"), run::kExitSuccess)
            << c.what << ": " << err.str();
        const auto frames = static_cast<std::int32_t>(c.frames.size());
        const std::vector<std::string> names = Numbered("f", ".png", 1, frames);
        // Must come before the loop, which adds single.png to the folder.
        EXPECT_EQ(Folder(), names) << c.what;
        for (std::int32_t k = 0; k < frames; ++k) {
            Args single = c.shared;
            const auto at = std::find(single.begin(), single.end(), "--frames");
            // Removes two entries, the option and its number. What is left are the options a
            // single picture shares with the frames.
            single.erase(at, at + 2);
            ASSERT_EQ(RunTo(Joined(single, c.frames[k]), "single.png"), run::kExitSuccess)
                << err.str();
            // single.png is overwritten for each k, so the comparison has to follow its own render
            // directly.
            EXPECT_EQ(FileBytes(names[k]), FileBytes("single.png"))
                << c.what << ", frame " << k + 1;
        }
    }
}

// With ',' as the separator, a, b and scale are written with a comma while gamma keeps its '.'.
// The middle of three frames has a = 10 and gamma = 1, which can be typed for the single picture
// without a fraction.
TEST_F(AnimationCli, TheDecimalSeparatorIsTheSettingsOwn) {
    rtl::SetDecimalSeparator(',');
    const Args shared{"--size", "100x80", "--count", "4000", "--scale", "0,4"};
    ASSERT_EQ(RunTo(Joined(shared, {"--frames", "3", "--sweep", "a=9,5:10,5", "--sweep",
                                    "gamma=0.5:1.5", "--type", "density"}),
                    "f.png"),
              run::kExitSuccess)
        << err.str();
    ASSERT_EQ(RunTo(Joined(shared, {"-a", "10", "--gamma", "1", "--type", "density"}), "one.png"),
              run::kExitSuccess);
    EXPECT_EQ(FileBytes("f-00002.png"), FileBytes("one.png"));
    const Bytes png = FileBytes("f-00002.png");
    const auto texts = render::ReadPngTexts(png.data(), png.size());
    // The interpolated value is recorded as "10", with no trailing separator or zeros, just as if
    // it had been typed.
    EXPECT_NE(std::find(texts.begin(), texts.end(), render::PngText{"Quivvel:a", "10"}),
              texts.end());
    ASSERT_EQ(RunTo(Joined(shared, {"--frames", "2", "--sweep", "b=0:0,1"}), "g.png"),
              run::kExitSuccess);
    const Bytes second = FileBytes("g-00002.png");
    const auto secondTexts = render::ReadPngTexts(second.data(), second.size());
    // The last of two frames has exactly the last value, and its text is written back with the
    // comma.
    EXPECT_NE(
        std::find(secondTexts.begin(), secondTexts.end(), render::PngText{"Quivvel:b", "0,1"}),
        secondTexts.end());
}

// Each frame's PNG must record enough to be drawn again by itself, with no trace of the animation
// in it; otherwise the file made with --from would differ.
TEST_F(AnimationCli, AFrameRenderedAgainFromItsPngIsTheSameFile) {
    ASSERT_EQ(RunTo({"--type", "density", "--size", "150x100", "--scale", "0.4", "--count", "20000",
                     "--frames", "9", "--sweep", "c=2:3", "--sweep", "roll=0:30", "--sweep",
                     "offset-left=-7:7", "--gradient", "magma"},
                    "f.png"),
              run::kExitSuccess)
        << err.str();
    // The first and last frames have the ends of the ranges. Frame 4 lies 3/8 of the way along: c
    // = 2.375, roll = 11.25, and offset-left = -1.75, rounded to -2.
    for (const char* frame : {"f-00001.png", "f-00004.png", "f-00009.png"}) {
        ASSERT_EQ(RunTo({"--from", Path(frame)}, "again.png"), run::kExitSuccess) << err.str();
        EXPECT_EQ(FileBytes("again.png"), FileBytes(frame)) << frame;
    }
}

// --- the files -------------------------------------------------------------------------------

TEST_F(AnimationCli, AFrameRangeWritesExactlyThoseFrames) {
    // The full run of 12 frames is the reference for every range below.
    const Args animation{"--size", "80x60",   "--count", "3000",   "--frames",
                         "12",     "--sweep", "a=5:15",  "--type", "line"};
    ASSERT_EQ(RunTo(animation, "all.bmp"), run::kExitSuccess) << err.str();
    // The numbers repeat the ends of the range text, both included: a middle part, the last frame
    // alone and the first frame alone.
    for (const auto& [range, first, last] :
         {std::tuple{"4:6", 4, 6}, std::tuple{"12:12", 12, 12}, std::tuple{"1:1", 1, 1}}) {
        ASSERT_EQ(RunTo(Joined(animation, {"--frame-range", range}), "part.bmp"), run::kExitSuccess)
            << err.str();
        // Walks over all 12 frames, so the test sees files outside the range as well as wrong ones
        // inside it.
        for (std::int32_t frame = 1; frame <= 12; ++frame) {
            const std::string part = Numbered("part", ".bmp", frame, frame)[0];
            if (frame < first || frame > last) {
                EXPECT_FALSE(fs::exists(Path(part))) << range << ": " << part;
                continue;
            }
            // A frame keeps the number and the sweep value it has in the whole animation. Frame 4
            // has a = 5 + 10 * 3 / 11 in both runs; a sweep stretched over the range 4:6 would
            // start it at 5.
            EXPECT_EQ(FileBytes(part), FileBytes(Numbered("all", ".bmp", frame, frame)[0]))
                << range << ": " << part;
            // Removed so that the next range starts with no part files; a leftover from 4:6 would
            // fail the check for 12:12.
            fs::remove(Path(part));
        }
    }
    // Past 99999 frames the numbers grow a digit, whatever part is rendered.
    ASSERT_EQ(RunTo({"--size", "8x8", "--count", "200", "--frames", "100000", "--frame-range",
                     "99999:100000"},
                    "big.png"),
              run::kExitSuccess);
    // Frame 99999 gets a leading zero because the width follows the total of 100000 frames.
    // Numbered pads to five digits only, so the names are written out here.
    for (const char* name : {"big-099999.png", "big-100000.png"}) {
        EXPECT_TRUE(fs::exists(Path(name))) << name;
    }
}

// The middle frame of b=20:30 has b = 25, so its counts file must match that of a single picture
// made with -b 25.
TEST_F(AnimationCli, CountsAreNumberedLikeTheFrames) {
    const Args shared{"--type", "density", "--size", "90x70", "--count", "8000", "--scale", "0.3"};
    ASSERT_EQ(
        RunTo(Joined(shared, {"--frames", "3", "--sweep", "b=20:30", "--counts", Path("c.npy")}),
              "f.png"),
        run::kExitSuccess)
        << err.str();
    ASSERT_EQ(RunTo(Joined(shared, {"-b", "25", "--counts", Path("one.npy")}), "one.png"),
              run::kExitSuccess);
    EXPECT_EQ(FileBytes("c-00002.npy"), FileBytes("one.npy"));
    // Shows that the counts follow the sweep; the same array written for each frame would pass the
    // check above.
    EXPECT_NE(FileBytes("c-00001.npy"), FileBytes("one.npy"));
    EXPECT_TRUE(fs::exists(Path("c-00003.npy")));
}

// --- what is refused ---------------------------------------------------------------------------

TEST_F(AnimationCli, ABadAnimationNamesItsOptionAndWritesNothing) {
    struct Case {
        Args args;
        // Without the program's prefix and the line end, which the loops add.
        std::string message;
    };
    const std::string png = "x.png";
    // These run through RunTo and so all ask for x.png. The messages also show which texts follow
    // the settings' separator and which, such as angles and gamma, are always read with '.'.
    const std::vector<Case> cases{
        {{"--frames", "0"}, "--frames: '0' is not a number of frames (1 or more)"},
        {{"--frames", "-3"}, "--frames: '-3' is not a number of frames (1 or more)"},
        {{"--frames", "2.5"}, "--frames: '2.5' is not a number of frames (1 or more)"},
        {{"--sweep", "a=1:2"},
         "--sweep: only an animation has settings that change; give --frames N"},
        {{"--frames", "3", "--sweep", "fg=1:2"},
         "--sweep: 'fg' is not a setting that can be swept (a, b, c, count, scale, offset-left, "
         "offset-top, yaw, pitch, roll, gamma, exposure)"},
        {{"--frames", "3", "--sweep", "a:1:2"}, "--sweep: 'a:1:2' is not NAME=FIRST:LAST"},
        {{"--frames", "3", "--sweep", "a=x:2"},
         "--sweep a: 'x' is not a valid floating point value"},
        {{"--frames", "3", "--sweep", "c=1:1e400"}, "--sweep c: '1e400': Floating point overflow"},
        {{"--frames", "3", "--sweep", "count=1:2e3"},
         "--sweep count: '2e3' is not a valid integer value"},
        {{"--frames", "3", "--sweep", "yaw=0:ninety"},
         "--sweep yaw: 'ninety' is not an angle in degrees (with '.' as the decimal point)"},
        {{"--frames", "3", "--sweep", "gamma=1:-1"},
         "--sweep gamma: '-1' is not a number above 0 (with '.' as the decimal point)"},
        {{"--frames", "3", "--plane", "z-y", "--sweep", "roll=0:10"},
         "--sweep roll: a swept view replaces the plane; give --sweep roll or --plane, not both"},
        {{"--frames", "3", "--frame-range", "2-3"},
         "--frame-range: '2-3' is not a range of frames FIRST:LAST (from 1)"},
        {{"--frames", "3", "--frame-range", "0:2"},
         "--frame-range: '0:2' is not a range of frames FIRST:LAST (from 1)"},
        {{"--frames", "3", "--frame-range", "2:4"},
         "--frame-range: '2:4' goes past the last of the 3 frames"},
        {{"--frames", "3", "--frame-range", "3:2"}, "--frame-range: '3:2' ends before it starts"},
        {{"--frame-range", "1:2"}, "--frame-range: only an animation has frames; give --frames N"},
        {{"--frames", "3", "--fps", "0"},
         "--fps: '0' is not a number of frames per second above 0 (with '.' as the decimal "
         "point)"},
        {{"--frames", "3", "--fps", "25"},
         "--fps: only a video (-o NAME.mp4, NAME.webm or NAME.gif) has a frame rate"},
        {{"--fps", "25"}, "--fps: only an animation has a frame rate; give --frames N"},
        {{"--frames", "3", "--points", Path("p.csv")},
         "--points: an animation writes pictures only, not the points"},
        {{"--frames", "3", "--every", "2"}, "--every: only an .obj or .ply file (-o) is thinned"},
        // A field that no sweep sets is read before any frame is drawn.
        {{"--frames", "3", "-b", "abc"}, "-b: 'abc' is not a valid floating point value"},
        {{"--frames", "3", "--sweep", "a=1:2", "--count", "1.5"},
         "--count: '1.5' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunTo(c.args, png), run::kExitUsage) << c.message;
        // The whole of err is compared, so one problem gives one line and nothing follows it.
        EXPECT_EQ(err.str(), "quivvel-render: " + c.message + "\n");
    }
    // These cases are about the output itself, so they carry their own -o and go through Run. The
    // extension is matched in any letter case, as x.WebM shows. 161 is an odd width, and 70000 is
    // above the 65535 that a GIF's 16-bit size fields can hold.
    const std::vector<Case> outputs{
        {{"--frames", "2", "-o", Path("x.svg")},
         "-o: '" + Path("x.svg") +
             "' is not where an animation goes: NAME.png or NAME.bmp for numbered pictures, "
             "NAME.mp4, NAME.webm or NAME.gif for a video"},
        {{"--frames", "2", "-o", "-"},
         "-o: '-' is not where an animation goes: NAME.png or NAME.bmp for numbered pictures, "
         "NAME.mp4, NAME.webm or NAME.gif for a video"},
        {{"-o", Path("x.mp4")}, "-o: '" + Path("x.mp4") + "' is a video, which needs --frames N"},
        {{"-o", Path("x.WebM")}, "-o: '" + Path("x.WebM") + "' is a video, which needs --frames N"},
        {{"--frames", "2", "--size", "161x120", "-o", Path("x.mp4")},
         "--size: an MP4 video needs an even width and height, not 161x120"},
        {{"--frames", "2", "--size", "70000x10", "-o", Path("x.gif")},
         "--size: a GIF is at most 65535 pixels each way, not 70000x10"},
        {{"--frames", "2", "--type", "density", "--counts", Path("c.npy"), "-o", Path("x.gif")},
         "--counts: counts go beside numbered pictures (-o NAME.png), not a video"},
    };
    for (const Case& c : outputs) {
        EXPECT_EQ(Run(c.args), run::kExitUsage) << c.message;
        EXPECT_EQ(err.str(), "quivvel-render: " + c.message + "\n");
    }
    // Checked once after both tables: a file written by any of the refused runs would still be
    // here.
    EXPECT_TRUE(Folder().empty());

    rtl::SetDecimalSeparator(',');  // the fields' texts take the settings' separator
    // The same text is a good value while the separator is '.', so the refusal comes from the
    // setting and not from the number.
    EXPECT_EQ(RunTo({"--frames", "2", "--sweep", "scale=0.5:1"}, png), run::kExitUsage);
    EXPECT_EQ(err.str(),
              "quivvel-render: --sweep scale: '0.5' is not a valid floating point value\n");
    EXPECT_TRUE(Folder().empty());
}

// --- failures and Ctrl+C -----------------------------------------------------------------------

TEST_F(AnimationCli, AFailingFrameIsNamedAndEndsTheRun) {
    // a = 1000 fails at step 9; frame 1 (a = 10) is drawn first on the one thread.
    const Args failing{"--size", "80x60", "--frames", "2", "--sweep", "a=10:1000", "-j", "1"};
    // The failure has the exit status of a failed run, not of a wrong option, because a = 1000 is
    // a valid value that only goes wrong while it is computed.
    EXPECT_EQ(RunTo(failing, "f.png"), run::kExitFailure);
    EXPECT_EQ(err.str(), "quivvel-render: frame 2: step 9: Invalid floating point operation\n");
    // Frames finished before the failure stay on disk, and the failing frame leaves no file.
    EXPECT_EQ(Folder(), std::vector<std::string>{"f-00001.png"});

    // Kept, a frame drawn up to its failing step is written and records what stopped it.
    fs::remove(Path("f-00001.png"));
    // Keeping the partial picture does not turn the run into a success: status and message are the
    // same as before.
    EXPECT_EQ(RunTo(Joined(failing, {"--keep-partial"}), "f.png"), run::kExitFailure);
    EXPECT_EQ(err.str(), "quivvel-render: frame 2: step 9: Invalid floating point operation\n");
    EXPECT_EQ(Folder(), Numbered("f", ".png", 1, 2));
    const Bytes second = FileBytes("f-00002.png");
    const auto texts = render::ReadPngTexts(second.data(), second.size());
    // The reason is the last text in the file. It names the step but not the frame, which lets the
    // file equal the single picture below.
    EXPECT_EQ(texts.back(),
              (render::PngText{"Quivvel:stopped", "step 9: Invalid floating point operation"}));
    ASSERT_EQ(RunTo({"--size", "80x60", "-a", "1000", "--keep-partial"}, "one.png"),
              run::kExitFailure);
    EXPECT_EQ(FileBytes("f-00002.png"), FileBytes("one.png"));

    // A pixel scale that overflows draws nothing: even kept, nothing to write.
    fs::remove_all(dir);
    fs::create_directory(dir);
    // The pixel scale is ten times the scale setting, so frame 2 asks for 1e309, above the largest
    // double of about 1.8e308. It fails before the first step, which is why the message names no
    // step.
    EXPECT_EQ(
        RunTo({"--frames", "2", "--sweep", "scale=1:1e308", "-j", "1", "--keep-partial"}, "s.png"),
        run::kExitFailure);
    EXPECT_EQ(err.str(), "quivvel-render: frame 2: Floating point overflow\n");
    EXPECT_EQ(Folder(), std::vector<std::string>{"s-00001.png"});
}

TEST_F(AnimationCli, AWriteFailureIsTheFilesError) {
    EXPECT_EQ(RunTo({"--frames", "2", "--size", "20x20"}, "missing/f.png"), run::kExitFailure);
    // No -j is given, so either frame may be the first to fail, and the error may name either
    // file.
    EXPECT_TRUE(
        err.str() == "quivvel-render: Cannot create file " + Path("missing/f-00001.png") + "\n" ||
        err.str() == "quivvel-render: Cannot create file " + Path("missing/f-00002.png") + "\n")
        << err.str();
}

TEST_F(AnimationCli, AnInterruptedAnimationWritesNothing) {
    // Set before the first run, so each run finds the interrupt already there. The test relies on
    // it staying set for all three.
    interrupted = 1;
    for (const char* name : {"f.png", "f.bmp"}) {
        EXPECT_EQ(RunTo({"--frames", "4", "--count", "3000000", "--sweep", "a=10:11"}, name),
                  run::kExitInterrupted);
        EXPECT_EQ(err.str(), "quivvel-render: interrupted; nothing written\n");
    }
    // The counts files are a second kind of output and must be held back as well.
    EXPECT_EQ(RunTo({"--frames", "4", "--type", "density", "--count", "3000000", "--counts",
                     Path("c.npy")},
                    "d.png"),
              run::kExitInterrupted);
    EXPECT_TRUE(Folder().empty());
}

// --- videos, with a stand-in for ffmpeg ----------------------------------------------------------

class AnimationVideo : public AnimationCli {
  protected:
    // Points the PATH at an empty folder of the test's own. An ffmpeg installed on the machine
    // cannot be found then, and each test decides whether there is one and how it behaves.
    void SetUp() override {
        AnimationCli::SetUp();
        const char* path = getenv("PATH");
        // Copied into a string before setenv, which may invalidate the pointer that getenv
        // returned. A PATH that was not set is kept as an empty text.
        savedPath = path != nullptr ? path : "";
        bin = dir / "bin";
        fs::create_directory(bin);
        setenv("PATH", bin.c_str(), 1);
    }
    void TearDown() override {
        // The environment belongs to the whole process, so the tests that follow need the old PATH
        // back.
        setenv("PATH", savedPath.c_str(), 1);
        AnimationCli::TearDown();
    }

    // An "ffmpeg" in the PATH that runs this shell script.
    void PutFfmpeg(const std::string& script) const {
        const fs::path file = bin / "ffmpeg";
        // The script sets a PATH of its own because the one it inherits has only `bin`, where cat
        // and dirname are not found. The temporary stream closes at the end of the statement, so
        // the script is complete and no longer open for writing when it is run.
        std::ofstream(file) << "#!/bin/sh\nPATH=/usr/bin:/bin\n" << script;
        // Includes the execute permission, without which the program is not accepted as an ffmpeg.
        fs::permissions(file, fs::perms::owner_all);
    }
    // `bin` lies inside the test's folder, so it has to be taken out before a listing is compared.
    std::vector<std::string> FolderWithoutBin() const {
        std::vector<std::string> names = Folder();
        names.erase(std::remove(names.begin(), names.end(), "bin"), names.end());
        return names;
    }

    fs::path bin;
    std::string savedPath;
};

// The stand-in keeps its arguments and copies the frames it reads into the file it is given.
constexpr const char* kRecordingFfmpeg =
    "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args\"\n"
    "for last; do :; done\n"
    "exec cat > \"${last#file:}\"\n";

TEST_F(AnimationVideo, TheFramesReachFfmpegInOrderAsRgb) {
    // The loop in the script leaves `last` at the final argument, and `${last#file:}` drops a
    // leading "file:" from it to get the path. The arguments are kept beside the script in `bin`,
    // so they do not appear in FolderWithoutBin.
    PutFfmpeg(kRecordingFfmpeg);
    // The three channels of the background differ, 16, 32 and 48, so swapped channels would change
    // the bytes.
    const Args shared{"--size", "40x30", "--count", "2000", "--scale",
                      "0.3",    "--fg",  "#FF8000", "--bg", "#102030"};
    ASSERT_EQ(
        RunTo(Joined(shared, {"--frames", "5", "--sweep", "yaw=0:80", "--fps", "12.5", "-j", "3"}),
              "v.mp4"),
        run::kExitSuccess)
        << err.str();
    Bytes expected;
    // yaw=0:80 over five frames moves by 20 degrees, and each view here is one frame.
    for (const char* view : {"0,0", "20,0", "40,0", "60,0", "80,0"}) {
        ASSERT_EQ(RunTo(Joined(shared, {"--view", view}), "one.png"), run::kExitSuccess);
        const Bytes png = FileBytes("one.png");
        const gfx::Bitmap image = render::DecodePng(png.data(), png.size());
        for (std::int32_t y = 0; y < image.Height(); ++y) {
            for (std::int32_t x = 0; x < image.Width(); ++x) {
                const gfx::PixelWord pixel = image.Row(y)[x];
                // The pixel word has red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7;
                // the casts cut off what lies above. 0x102030 becomes the bytes 0x10, 0x20, 0x30.
                expected.insert(expected.end(), {static_cast<std::uint8_t>(pixel >> 16),
                                                 static_cast<std::uint8_t>(pixel >> 8),
                                                 static_cast<std::uint8_t>(pixel)});
            }
        }
    }
    // Five frames of 40 x 30 pixels at 3 bytes make 18000 bytes, with no padding between rows or
    // frames.
    EXPECT_EQ(FileBytes("v.mp4"), expected);
    EXPECT_EQ(FolderWithoutBin(), (std::vector<std::string>{"one.png", "v.mp4"}))
        << "the temporary file was left";

    std::ifstream argsFile(bin / "args");
    std::vector<std::string> args;
    // The script wrote one argument to a line.
    for (std::string line; std::getline(argsFile, line);) {
        args.push_back(line);
    }
    // Looks at every neighbouring pair, because an option may come twice: -f stands before
    // rawvideo for the input and before mp4 for the output. `i + 1 < size` also holds for an empty
    // list, where `size - 1` would wrap.
    const auto follows = [&args](const std::string& option, const std::string& value) {
        for (std::size_t i = 0; i + 1 < args.size(); ++i) {
            if (args[i] == option && args[i + 1] == value) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(follows("-s", "40x30"));
    EXPECT_TRUE(follows("-r", "12.5"));
    EXPECT_TRUE(follows("-pix_fmt", "rgb24"));
    EXPECT_TRUE(follows("-c:v", "libx264"));
    EXPECT_TRUE(follows("-f", "rawvideo"));
    EXPECT_TRUE(follows("-f", "mp4"));
}

TEST_F(AnimationVideo, AFileNameIsNeverReadByAShell) {
    PutFfmpeg(kRecordingFfmpeg);
    // A quote, a command substitution, spaces and a semicolon: a shell would split or change this
    // name, so it arrives whole only as a single program argument.
    const std::string name = "it's $(touch pwned) a;b.gif";
    ASSERT_EQ(RunTo({"--size", "8x8", "--count", "200", "--frames", "2"}, name), run::kExitSuccess)
        << err.str();
    // Two frames of 8 x 8 pixels at 3 bytes, 384 bytes in all, found under exactly the name that
    // was asked for.
    EXPECT_EQ(FileBytes(name).size(), 2u * 8 * 8 * 3);
    EXPECT_EQ(FolderWithoutBin(), std::vector<std::string>{name});
}

TEST_F(AnimationVideo, AFailingFfmpegLeavesNoFileAndGivesItsStatus) {
    // One that ends at once never reads: the frames, larger than the pipe, meet a closed pipe
    // (and its SIGPIPE, which must not end the test). One that reads everything fails at the end.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"exit 3\n", "exit status 3"},
        {"cat > /dev/null\nexit 4\n", "exit status 4"},
        {"kill -9 $$\n", "signal 9"},
    };
    for (const auto& [script, end] : cases) {
        // Replaces the script of the case before.
        PutFfmpeg(script);
        // One frame is 800 * 700 * 3 = 1680000 bytes, so it cannot disappear into the pipe's
        // buffer before the script has ended.
        EXPECT_EQ(RunTo({"--size", "800x700", "--count", "200", "--frames", "6"}, "v.webm"),
                  run::kExitFailure)
            << script;
        // An ordinary exit and a death by signal are worded differently. The message names the
        // file the user asked for, not the temporary one.
        EXPECT_EQ(err.str(), "quivvel-render: ffmpeg failed (" + end + "); " + Path("v.webm") +
                                 " was not written\n");
        // Neither the temporary file nor a partial video may remain.
        EXPECT_TRUE(FolderWithoutBin().empty()) << script;
    }
}

TEST_F(AnimationVideo, WithoutFfmpegNothingIsRendered) {
    // `bin` is still empty here. A missing ffmpeg counts as a usage error, found before any frame
    // is drawn.
    EXPECT_EQ(RunTo({"--frames", "3"}, "v.gif"), run::kExitUsage);
    EXPECT_EQ(err.str(),
              "quivvel-render: -o: ffmpeg was not found on the PATH; install Debian's ffmpeg "
              "package to write videos, or write NAME.png frames\n");
    // A file named ffmpeg that cannot be run is no ffmpeg.
    std::ofstream(bin / "ffmpeg") << "#!/bin/sh\n";
    // Readable and writable but not executable. A check that looked only for the file's existence
    // would accept it and fail later.
    fs::permissions(bin / "ffmpeg", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(RunTo({"--frames", "3"}, "v.gif"), run::kExitUsage);
    EXPECT_TRUE(FolderWithoutBin().empty());
}

TEST_F(AnimationVideo, AnInterruptedVideoLeavesNothing) {
    PutFfmpeg(kRecordingFfmpeg);
    interrupted = 1;
    // The status and message are those of an interrupt, not of a failed ffmpeg, although the pipe
    // ends early here too.
    EXPECT_EQ(RunTo({"--frames", "3", "--count", "3000000"}, "v.mp4"), run::kExitInterrupted);
    EXPECT_EQ(err.str(), "quivvel-render: interrupted; nothing written\n");
    EXPECT_TRUE(FolderWithoutBin().empty());
}

}  // namespace
