// The explorer's parts without a window: the command line it copies, what gestures do to the
// settings, and the drawing threads against one render.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/parsing/options.h"
#include "explorer/drawing.h"
#include "explorer/explorer_settings.h"
#include "explorer/export_job.h"
#include "explorer/view_moves.h"
#include "render/engine/read_inputs.h"
#include "render/engine/render.h"
#include "render/look/tone_map.h"
#include "run/option_reader.h"
#include "run/run_environment.h"
#include "run/settings/field_reading.h"
#include "run/settings/sweep.h"
#include "temp_folder.h"

namespace {

using explorer::CommandLineArguments;

// Works on its own copy, so the caller's settings stay as they were and one base can serve many
// cases. Changes are applied in the order given.
run::RenderSettings Set(run::RenderSettings s,
                        const std::vector<std::pair<std::string, std::string>>& changes) {
    for (const auto& [name, text] : changes) {
        run::ApplySetting(s, name, text);
    }
    return s;
}

// What /bin/sh makes of the line's words after the program's name.
std::vector<std::string> ShellWords(const std::string& line) {
    // `set --` turns the line into positional parameters, `shift` drops the program's name, and
    // printf ends each remaining word with a NUL. So `quivvel-render -o 'x z.png'` comes back as
    // "-o", NUL, "x z.png", NUL, and spaces or newlines within a word survive.
    const std::string script = "set -- " + line + "; shift; printf '%s\\0' \"$@\"";
    // popen hands the command to a shell of its own, so the script is quoted once more to reach
    // the inner sh unchanged.
    std::string command = "sh -c " + explorer::ShellQuoted(script);
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr) << "sh";
    std::string out;
    std::array<char, 4096> buffer{};
    // A null pipe skips the loop. Blocks are appended by length, as the output holds NULs that
    // would end a C string early.
    for (std::size_t n; pipe && (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
        out.append(buffer.data(), n);
    }
    // A pipe that never opened counts as -1 and a failed shell gives a nonzero status, so both
    // fail here.
    EXPECT_EQ(pipe ? pclose(pipe) : -1, 0);
    std::vector<std::string> words;
    // A word is what lies before each NUL, so empty words are kept and a tail without a NUL is not
    // taken for a word.
    for (std::size_t start = 0, end; (end = out.find('\0', start)) != std::string::npos;
         start = end + 1) {
        words.push_back(out.substr(start, end - start));
    }
    return words;
}

// Changes are applied on top of the opening settings; the output is kept apart since it is handed
// over beside the settings, not as one of them.
struct LineCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> changes;
    std::string output;
};

// One set of settings goes three ways: as text through a real shell, as arguments through the
// option parser, and as values through ExportOptions. All must agree, or a copied line would draw
// another picture than the export does.
TEST(CommandLine, ReadsBackToTheSameSettingsThroughTheShellAndTheOptions) {
    const run::RenderSettings opening = explorer::OpeningSettings();
    const std::vector<LineCase> cases{
        {"the opening picture", {}, "quivvel-explorer.png"},
        {"a view replaces a plane",
         {{"plane", "z-y"}, {"view", "30.5,-20,0"}, {"offset-top", "-12"}},
         "out.png"},
        {"a plane without a view", {{"plane", "x-z"}, {"type", "dots"}}, "x z.png"},
        {"words the shell would split or expand",
         {{"gradient", "#000000:0,#FF8000:0.5,#FFFFFF:1"}, {"a", "10 "}, {"fg", "#80FF00"}},
         "it's $HOME *.png"},
        {"everything of a density picture",
         {{"tone", "linear"},
          {"gamma", "1.5"},
          {"exposure", "2"},
          {"aa", "3"},
          {"trajectories", "5"},
          {"count", "123456"},
          {"size", "321x123"},
          {"depth", "16"},
          {"glow", "8,2"}},
         "deep.png"},
        {"a line, without what only density uses",
         {{"type", "line"}, {"depth", "16"}, {"glow", "8"}},
         "-"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        const run::RenderSettings shown = Set(opening, c.changes);
        // The measure for the comparisons below, rather than `shown`: settings the picture's type
        // does not use are left out of the line, so they cannot read back.
        const run::RenderSettings settings = explorer::CommandLineSettings(shown);
        const std::vector<std::string> arguments = CommandLineArguments(shown, c.output);
        const std::string line = explorer::CommandLineText(arguments);
        // rfind from position 0 can match only at the start, so this asks whether the line begins
        // with the program's name.
        EXPECT_EQ(line.rfind("quivvel-render ", 0), 0u);
        EXPECT_EQ(line.find('\n'), std::string::npos);
        // Neither side holds the program's name: ShellWords shifts it away and the arguments never
        // had it.
        EXPECT_EQ(ShellWords(line), arguments);
        const bool plane =
            std::find(arguments.begin(), arguments.end(), "--plane") != arguments.end();
        const bool view =
            std::find(arguments.begin(), arguments.end(), "--view") != arguments.end();
        EXPECT_FALSE(plane && view);
        // Parsing starts from the initial settings, not the opening ones, so whatever the line
        // fails to mention shows up as a difference. The callback would supply texts read from a
        // picture, which no line made here asks for.
        const run::RunOptions options =
            cli::ParseOptions(arguments, run::InitialSettings(), [](const std::string&) {
                ADD_FAILURE() << "no picture is read";
                return std::vector<render::PngText>{};
            });
        EXPECT_EQ(options.output, c.output);
        // What File > Export runs, made as values, is what the copied line asks for.
        const run::RunOptions exported =
            run::CheckedOptions(explorer::ExportOptions(shown, c.output));
        EXPECT_EQ(exported.output, c.output);
        for (const std::string_view name : run::SettingNames()) {
            // The second case sets both z-y and a view, and the line may carry only one of them,
            // so the plane read back need not be z-y.
            if (name == "plane" && settings.view) {
                continue;  // unused beside a view
            }
            EXPECT_EQ(run::SettingText(options.settings, name), run::SettingText(settings, name))
                << name;
            EXPECT_EQ(run::SettingText(exported.settings, name), run::SettingText(settings, name))
                << name;
        }
    }
}

TEST(CommandLine, GivesOnlyWhatDiffersFromQuivvelRendersDefaultsBesidesCountSizeAndOutput) {
    // Nothing differs from the defaults here, so what remains is the part that is given
    // regardless, in its fixed order.
    const std::vector<std::string> plain = CommandLineArguments(run::InitialSettings(), "a.png");
    EXPECT_EQ(plain,
              (std::vector<std::string>{"--count", "10000", "--size", "640x480", "-o", "a.png"}));
    const run::RenderSettings dots = Set(explorer::OpeningSettings(), {{"type", "dots"}});
    // The same opening settings count 8 trajectories as a density picture but 1 once the type is
    // dots.
    EXPECT_EQ(explorer::CommandLineSettings(dots).trajectories, 1);
    EXPECT_EQ(explorer::CommandLineSettings(explorer::OpeningSettings()).trajectories, 8);
    // A glow is given when set, and only for a density picture, the one that glows.
    const run::RenderSettings glowing = Set(explorer::OpeningSettings(), {{"glow", "8,2"}});
    const std::vector<std::string> lit = CommandLineArguments(glowing, "a.png");
    const auto glow = std::find(lit.begin(), lit.end(), "--glow");
    // Stops the test if the name is missing, as the next line looks at the argument after it.
    ASSERT_NE(glow, lit.end());
    EXPECT_EQ(*std::next(glow), "8,2");
    for (const char* type : {"dots", "line"}) {
        // The glow is still in these settings; only the type has changed, so it is the making of
        // the line that must drop it.
        const std::vector<std::string> unlit =
            CommandLineArguments(Set(glowing, {{"type", type}}), "a.png");
        EXPECT_EQ(std::find(unlit.begin(), unlit.end(), "--glow"), unlit.end()) << type;
    }
}

TEST(CommandLine, ATurntableSweepsAWholeTurnOfYawFromTheCurrentView) {
    const run::RenderSettings shown = Set(explorer::OpeningSettings(), {{"view", "30,-20"}});
    const std::vector<std::string> arguments = explorer::TurntableArguments(shown, "turn.mp4", 120);
    const run::RunOptions options =
        cli::ParseOptions(arguments, run::InitialSettings(),
                          [](const std::string&) { return std::vector<render::PngText>{}; });
    EXPECT_EQ(options.animation.frames, 120);
    ASSERT_EQ(options.animation.sweeps.size(), 1u);
    // The end is 30 + 360 * 119 / 120 = 387, not 390: 120 frames are 119 steps of 3 degrees, and
    // the last stops one step short of the first view, so a looped film does not show that view
    // twice in a row.
    EXPECT_NE(explorer::CommandLineText(arguments).find(" --sweep yaw=30:387 "), std::string::npos);
    EXPECT_EQ(options.output, "turn.mp4");
    // File > Export Turntable runs the same animation, made as values.
    const run::RunOptions exported =
        run::CheckedOptions(explorer::TurntableOptions(shown, "turn.mp4", 120));
    EXPECT_EQ(exported.animation.frames, 120);
    ASSERT_EQ(exported.animation.sweeps.size(), 1u);
    // Both ends and one frame between them: the second shows a wrong step size that matching ends
    // would hide.
    for (const std::int32_t frame : {1, 2, 120}) {
        const run::RenderSettings mine =
            run::FrameSettings(exported.settings, exported.animation.sweeps, frame, 120);
        const run::RenderSettings line =
            run::FrameSettings(options.settings, options.animation.sweeps, frame, 120);
        for (const std::string_view name : run::SettingNames()) {
            EXPECT_EQ(run::SettingText(mine, name), run::SettingText(line, name))
                << name << " of frame " << frame;
        }
    }
}

// Where a placed point lands, as the request frames it: (x, y) of the x-y plane or a view.
std::array<double, 2> PixelOf(const run::RenderSettings& s, double across, double down) {
    // Goes through ReadSettings, so the scale and offsets are those a render would use, not the
    // texts. The origin lands at the picture's centre plus the offset: 800 wide with an offset of
    // -7 puts it at 393.
    const render::RenderRequest r = run::ReadSettings(s);
    return {s.size.width / 2 + across * r.pixelScale + r.offsetLeft,
            s.size.height / 2 + down * r.pixelScale + r.offsetTop};
}

TEST(ViewMoves, ZoomKeepsThePointUnderThePointerWithinAPixel) {
    const run::RenderSettings start =
        Set(explorer::OpeningSettings(),
            {{"size", "800x600"}, {"scale", "1.1"}, {"offset-left", "-7"}, {"offset-top", "13"}});
    // In, out, several steps in at once, and far out.
    for (const double factor : {1.25, 1 / 1.25, 1.25 * 1.25 * 1.25, 0.3}) {
        // The corner, the centre and two points off it, in a picture of 800x600; the start has
        // offsets of its own, so a zoom that ignored them would fail even at the centre.
        for (const auto& [x, y] : {std::pair{0, 0}, {400, 300}, {799, 17}, {123, 555}}) {
            SCOPED_TRACE(std::to_string(factor) + " at " + std::to_string(x) + "," +
                         std::to_string(y));
            explorer::ViewNumbers numbers = explorer::NumbersOf(start);
            ASSERT_TRUE(explorer::ZoomAbout(numbers, start, factor, x, y));
            // A gesture's whole path: numbers are taken from the settings, changed, and written
            // back as texts, which ReadSettings then reads for the render.
            run::RenderSettings zoomed = start;
            explorer::WriteNumbers(zoomed, numbers);
            const render::RenderRequest before = run::ReadSettings(start);
            const render::RenderRequest after = run::ReadSettings(zoomed);
            // The scale is kept to three digits, so the factor is met only nearly: 1.1 * 1.25 *
            // 1.25 * 1.25 = 2.148 becomes 2.15. Rounding to three digits moves a number by half a
            // percent at most, within the one percent allowed.
            EXPECT_NEAR(after.pixelScale / before.pixelScale, factor, 0.01 * factor);
            // PixelOf turned round, with 400 and 300 as half the size: the point that was under
            // the pointer before the zoom. For x = 400 and the offset of -7 it is 7 / pixelScale
            // right of the origin.
            const double across = (x - 400 - before.offsetLeft) / before.pixelScale;
            const double down = (y - 300 - before.offsetTop) / before.pixelScale;
            const auto [px, py] = PixelOf(zoomed, across, down);
            // Offsets are whole pixels, so the point may miss the pointer by half a pixel; the
            // last 0.01 is for floating point.
            EXPECT_NEAR(px, x, 0.51);
            EXPECT_NEAR(py, y, 0.51);
            EXPECT_LE(zoomed.fields.Scaling.size(), 5u);  // three digits
        }
    }
}

TEST(ViewMoves, TurnsByTheDocumentedAnglesAndKeepsThemWithinAHalfTurn) {
    run::RenderSettings s = explorer::OpeningSettings();
    explorer::ViewNumbers n = explorer::NumbersOf(s);
    // The opening picture shows a plane, so there is no view until the first Turn makes one,
    // starting from zero angles.
    ASSERT_FALSE(n.view);
    explorer::Turn(n.view, 40 * explorer::kDegreesPerPixel, -6 * explorer::kDegreesPerPixel);
    ASSERT_TRUE(n.view);
    // A pixel is half a degree: 40 pixels give 20 and -6 give -3.
    EXPECT_EQ(*n.view, (render::ViewAngles{20, -3, 0}));
    explorer::Turn(n.view, 170, -180);
    // Angles wrap by whole turns: 20 + 170 = 190 becomes -170, and -3 - 180 = -183 becomes 177.
    EXPECT_EQ(*n.view, (render::ViewAngles{-170, 177, 0}));
    EXPECT_TRUE(explorer::Move(n.frame, -5, 7));
    explorer::WriteNumbers(s, n);
    EXPECT_EQ(s.fields.OffsetLeft, "-5");
    EXPECT_EQ(s.fields.OffsetTop, "7");
    EXPECT_EQ(s.view, n.view);
    n.frame.offsetLeft = 2147483000;
    // 2147483000 + 1000 is past the largest 32-bit offset, 2147483647. Move then returns false and
    // leaves the frame as it was, neither wrapping nor clamping.
    EXPECT_FALSE(explorer::Move(n.frame, 1000, 0));
    EXPECT_EQ(n.frame.offsetLeft, 2147483000);
}

// The numbers are written as texts only where they differ from what the texts read: a scale
// typed as "1.10" stays so until a gesture changes it, and the written scale reads back exactly.
TEST(ViewMoves, NumbersBecomeTextsThatReadBackToThem) {
    const run::RenderSettings typed = Set(explorer::OpeningSettings(), {{"scale", "1.10"}});
    run::RenderSettings s = typed;
    explorer::ViewNumbers n = explorer::NumbersOf(s);
    EXPECT_EQ(n.frame.scaling, 1.1);
    // The number still equals what "1.10" reads as, so the text must not be rewritten as "1.1".
    explorer::WriteNumbers(s, n);
    EXPECT_EQ(s.fields.Scaling, "1.10");
    // Values that a short or fixed-point text would lose: 0.1 + 0.2 differs from 0.3 only in its
    // last digits, 1e-300 would print as zero, and 3.0 / 7 has no finite decimal.
    for (const double scaling : {0.1 + 0.2, 1e-300, 123456789.0, 3.0 / 7}) {
        n.frame.scaling = scaling;
        // Back to "1.10" each time, so every value has to be written afresh rather than compared
        // with the previous one's text.
        s = typed;
        explorer::WriteNumbers(s, n);
        EXPECT_EQ(explorer::NumbersOf(s).frame.scaling, scaling) << s.fields.Scaling;
        EXPECT_EQ(run::ReadSettings(s).pixelScale, render::RenderPixelScale(scaling));
    }
}

TEST(ExplorerSettings, OnlyTheLookOfADensityPictureRecolours) {
    const run::RenderSettings opening = explorer::OpeningSettings();
    // A true answer means the counts already made can be coloured again; a new count or view needs
    // new ones. Dots are drawn in their colour, so for them even a colour is a new drawing.
    EXPECT_TRUE(explorer::OnlyColoursDiffer(opening, Set(opening, {{"gamma", "2"}})));
    EXPECT_TRUE(explorer::OnlyColoursDiffer(opening, Set(opening, {{"gradient", "magma"}})));
    EXPECT_TRUE(explorer::OnlyColoursDiffer(opening, Set(opening, {{"glow", "8,2"}})));
    EXPECT_FALSE(explorer::OnlyColoursDiffer(opening, Set(opening, {{"count", "1000"}})));
    EXPECT_FALSE(explorer::OnlyColoursDiffer(opening, Set(opening, {{"view", "1,0"}})));
    const run::RenderSettings dots = Set(opening, {{"type", "dots"}});
    EXPECT_FALSE(explorer::OnlyColoursDiffer(dots, Set(dots, {{"fg", "#FF0000"}})));
}

// Pictures as the drawing hands them over, kept for the test's thread.
class Pictures {
  public:
    void Add(explorer::DrawnPicture picture) {
        // Pictures arrive from the drawing's side while the test waits, so each access to the list
        // takes the lock.
        const std::lock_guard lock(mutex_);
        pictures_.push_back(std::move(picture));
        added_.notify_all();
    }
    // The first picture of that generation in that state, waiting for it.
    explorer::DrawnPicture WaitFor(std::uint64_t generation, explorer::DrawingState state) {
        // Every picture is kept, so one that came before this call is found as well, and a quick
        // drawing cannot be missed.
        return WaitUntil([&](const explorer::DrawnPicture& p) {
            return p.generation == generation && p.state == state;
        });
    }
    // The first picture that passes `test`, waiting for it.
    template <typename Test>
    explorer::DrawnPicture WaitUntil(Test test) {
        std::unique_lock lock(mutex_);
        // Points into the vector, which a later Add could move elsewhere. It stays valid because
        // the lock is held from the moment the predicate finds it until the copy below is made.
        const explorer::DrawnPicture* found = nullptr;
        // The limit makes a drawing that never delivers fail the test rather than hang it; the
        // caller then gets an empty DrawnPicture.
        const bool seen = added_.wait_for(lock, std::chrono::seconds(60), [&] {
            for (const explorer::DrawnPicture& p : pictures_) {
                if (test(p)) {
                    found = &p;
                    return true;
                }
            }
            return false;
        });
        EXPECT_TRUE(seen);
        return seen ? *found : explorer::DrawnPicture{};
    }
    // The states of that generation's pictures so far, in order.
    std::vector<explorer::DrawingState> StatesOf(std::uint64_t generation) {
        const std::lock_guard lock(mutex_);
        std::vector<explorer::DrawingState> states;
        for (const explorer::DrawnPicture& p : pictures_) {
            if (p.generation == generation) {
                states.push_back(p.state);
            }
        }
        return states;
    }
    // Taken twice with a pause between, it shows whether anything more was handed over.
    std::size_t Count() {
        const std::lock_guard lock(mutex_);
        return pictures_.size();
    }

  private:
    std::mutex mutex_;
    std::condition_variable added_;
    std::vector<explorer::DrawnPicture> pictures_;
};

explorer::DrawingOrder OrderOf(std::uint64_t generation, run::RenderSettings s) {
    explorer::DrawingOrder order;
    order.generation = generation;
    order.request = run::ReadSettings(s);
    // Set for the drawing and for the single render it is compared with, as both take their
    // request from here.
    order.request.threads = 2;
    return order;
}

TEST(Drawing, RefinesUpToTheCountAndEndsWithThePictureOfOneRenderThenRestsIdle) {
    Pictures pictures;
    // The callback refers to `pictures`, which is declared first and so outlives the drawing and
    // its threads.
    explorer::Drawing drawing([&](explorer::DrawnPicture p) { pictures.Add(std::move(p)); });
    // The count is not a round number, so the last stage has to stop exactly at it.
    const run::RenderSettings settings = Set(
        explorer::OpeningSettings(),
        {{"size", "320x200"}, {"count", "9000001"}, {"view", "20,30"}, {"gradient", "inferno"}});
    drawing.Draw(OrderOf(1, settings));
    const explorer::DrawnPicture first = pictures.WaitFor(1, explorer::DrawingState::Drawing);
    // WaitFor gives the earliest match, so this is the first stage and not a later refinement.
    EXPECT_EQ(first.stepsDone, explorer::Drawing::kFirstSteps);
    const explorer::DrawnPicture done = pictures.WaitFor(1, explorer::DrawingState::Done);
    const render::RenderResult once = render::Render(OrderOf(1, settings).request);
    EXPECT_EQ(done.stepsDone, 9000001);
    // Counts are compared exactly: adding up stages must give the same whole numbers as one
    // render, or the picture would depend on how it was refined.
    EXPECT_EQ(done.counts->counts, once.counts.counts);
    // Prints the two pixels when they differ, where the comparison of the whole picture says only
    // false.
    EXPECT_EQ(done.image.Data()[0], once.image.Data()[0]);
    EXPECT_TRUE(std::equal(done.image.Data(), done.image.Data() + 320 * 200, once.image.Data()));
    const std::size_t handed = pictures.Count();
    // Time for a picture too many to arrive, since Done must be the last one.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(drawing.Busy());
    EXPECT_EQ(pictures.Count(), handed);
}

TEST(Drawing, ANewOrderReplacesTheDrawingAndAPauseHoldsItWhereItIs) {
    Pictures pictures;
    explorer::Drawing drawing([&](explorer::DrawnPicture p) { pictures.Add(std::move(p)); });
    // Far too many steps to finish before the pause, so it meets a drawing under way.
    const run::RenderSettings big =
        Set(explorer::OpeningSettings(), {{"size", "200x150"}, {"count", "2000000000"}});
    drawing.Draw(OrderOf(1, big));
    pictures.WaitFor(1, explorer::DrawingState::Drawing);
    drawing.SetPaused(true);
    const explorer::DrawnPicture paused = pictures.WaitFor(1, explorer::DrawingState::Paused);
    // Lets a thread that failed to hold show itself as busy.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(drawing.Busy());
    drawing.SetPaused(false);
    // With this value of a the render fails partway. Order 2 comes after resuming, so it replaces
    // order 1 in the middle of its drawing.
    const run::RenderSettings failing = Set(big, {{"a", "1000"}, {"count", "100000"}});
    drawing.Draw(OrderOf(2, failing));
    const explorer::DrawnPicture failed = pictures.WaitFor(2, explorer::DrawingState::Failed);
    const render::RenderResult once = render::Render(OrderOf(2, failing).request);
    ASSERT_TRUE(once.failure);
    // Looked for inside the text, which may say more around it; the step must be the one the
    // single render fails at.
    EXPECT_NE(failed.failure.find("step " + std::to_string(once.failure->step) + ": " +
                                  once.failure->message),
              std::string::npos);
    // A failed drawing still hands over what was counted up to the failing step.
    EXPECT_EQ(failed.counts->counts, once.counts.counts);
    EXPECT_GT(paused.stepsDone, 0);
}

// Dots and lines are drawn whole, in one render of the Count: it tells how far it has come, and
// a pause, a newer order or the drawing's end stops it within a chunk rather than after the
// two thousand million steps of this Count.
TEST(Drawing, ADotsOrLinePictureShowsProgressAndStopsWhenAsked) {
    for (const char* type : {"dots", "line"}) {
        SCOPED_TRACE(type);
        Pictures pictures;
        // Makes a test for WaitUntil. The generation is captured by value, as the returned lambda
        // outlives this call. A progress picture has steps but no image, which sets it apart from
        // one that can be shown.
        const auto progress = [](std::uint64_t generation) {
            return [generation](const explorer::DrawnPicture& p) {
                return p.generation == generation && p.state == explorer::DrawingState::Drawing &&
                       p.image.Empty() && p.stepsDone > 0;
            };
        };
        const run::RenderSettings longest = Set(
            run::InitialSettings(), {{"type", type}, {"size", "200x150"}, {"count", "2147483647"}});
        {
            // The inner block ends this drawing while order 3 is still running; `pictures` lives
            // outside it, so what was handed over can be looked at afterwards.
            explorer::Drawing drawing(
                [&](explorer::DrawnPicture p) { pictures.Add(std::move(p)); });
            drawing.Draw(OrderOf(1, longest));
            const explorer::DrawnPicture told = pictures.WaitUntil(progress(1));
            EXPECT_EQ(told.totalSteps, 2147483647);
            // Progress is told at whole multiples of kProgressSteps, not at whatever step a thread
            // has reached.
            EXPECT_EQ(told.stepsDone % explorer::Drawing::kProgressSteps, 0);
            drawing.SetPaused(true);
            const explorer::DrawnPicture paused =
                pictures.WaitFor(1, explorer::DrawingState::Paused);
            EXPECT_LT(paused.stepsDone, paused.totalSteps);
            // Unlike the progress pictures, a paused one carries an image of the steps drawn so
            // far.
            EXPECT_FALSE(paused.image.Empty());
            drawing.SetPaused(false);
            // Small enough to finish, so order 2 can be compared with a single render pixel by
            // pixel.
            const run::RenderSettings small = Set(longest, {{"count", "300000"}});
            drawing.Draw(OrderOf(2, small));
            const explorer::DrawnPicture done = pictures.WaitFor(2, explorer::DrawingState::Done);
            const render::RenderResult once = render::Render(OrderOf(2, small).request);
            EXPECT_EQ(done.stepsDone, 300000);
            EXPECT_TRUE(
                std::equal(done.image.Data(), done.image.Data() + 200 * 150, once.image.Data()));
            const std::vector<explorer::DrawingState> first = pictures.StatesOf(1);
            // Order 1 was paused, resumed and then replaced, and none of these may pass for its
            // end.
            EXPECT_EQ(std::count(first.begin(), first.end(), explorer::DrawingState::Done), 0);
            drawing.Draw(OrderOf(3, longest));
            // Waits until order 3 is truly under way, so that the drawing's end has a running
            // render to stop.
            pictures.WaitUntil(progress(3));
        }
        // Gone with the drawing: nothing more is handed over, the render stopped unfinished.
        const std::size_t handed = pictures.Count();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(pictures.Count(), handed);
        const std::vector<explorer::DrawingState> last = pictures.StatesOf(3);
        EXPECT_EQ(std::count(last.begin(), last.end(), explorer::DrawingState::Done), 0);
    }
}

// Closing the window during an export abandons it: the job stops as Ctrl+C stops a run, leaves
// no file, and from the moment it is let go tells nobody anything (the window is gone).
TEST(ExportJob, ALetGoExportCallsNothingAndLeavesNoFile) {
    test_support::TempFolder folder{"quivvel-explorer-export"};
    const run::RenderSettings longest = Set(
        run::InitialSettings(), {{"type", "dots"}, {"size", "200x150"}, {"count", "2147483647"}});
    // Atomic since the callback may run on another thread, and declared outside the block so that
    // a late call would still have something to count in.
    std::atomic<int> calls{0};
    {
        explorer::ExportJob job(explorer::ExportOptions(longest, folder.In("long.png")),
                                [&calls](int, const std::string&) { calls.fetch_add(1); });
        // Waits up to 600 * 100 ms, a minute, for the render to begin; the job starts without
        // being told to.
        for (int i = 0; i < 600 && job.Progress() == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // Letting go of a job that had not begun would prove nothing about stopping one.
        ASSERT_GT(job.Progress(), 0);
    }
    // Leaves time for a call that comes late, after the job is gone.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(calls.load(), 0);
    // Checks the whole folder and not just long.png, so an unfinished file under another name
    // would be seen too.
    EXPECT_EQ(folder.Names(), std::vector<std::string>{});
}

// A pipe nobody reads holds the export at its opening; Cancel ends that wait as Ctrl+C ends it
// for quivvel-render, and the pipe is left as it was.
TEST(ExportJob, CancelEndsTheWaitForAReaderOfAPipe) {
    test_support::TempFolder folder{"quivvel-explorer-fifo"};
    const std::string pipe = folder.In("pipe.png");
    // Opening a named pipe for writing waits until somebody opens it for reading, and nobody does
    // here.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const run::RenderSettings small =
        Set(run::InitialSettings(), {{"size", "64x48"}, {"count", "2000"}});
    // These three are declared before the job because its callback refers to them: being destroyed
    // in reverse order, they outlive it.
    std::mutex mutex;
    std::condition_variable ended;
    std::optional<std::pair<int, std::string>> outcome;
    explorer::ExportJob job(explorer::ExportOptions(small, pipe),
                            [&](int status, const std::string& messages) {
                                const std::lock_guard lock(mutex);
                                outcome.emplace(status, messages);
                                ended.notify_all();
                            });
    // Drawn, and so waiting for a reader of the pipe.
    for (int i = 0; i < 600 && job.Progress() < 1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Exactly 1 means all steps are drawn, so what holds the job from here on is the output and
    // not the render.
    ASSERT_EQ(job.Progress(), 1);
    {
        std::unique_lock lock(mutex);
        // A false result is the wanted one: 300 ms pass with no outcome. The inner block then
        // gives the mutex back before Cancel, as the callback needs it to report.
        EXPECT_FALSE(ended.wait_for(lock, std::chrono::milliseconds(300), [&] {
            return outcome.has_value();
        })) << "the export ended with no reader of its pipe";
    }
    job.Cancel();
    std::unique_lock lock(mutex);
    // An assertion, because the lines below read the outcome and there is none after a timeout.
    ASSERT_TRUE(
        ended.wait_for(lock, std::chrono::seconds(60), [&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome->first, run::kExitInterrupted);
    EXPECT_NE(outcome->second.find("interrupted; nothing written"), std::string::npos)
        << outcome->second;
    // The pipe must still be there, with nothing left beside it.
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"pipe.png"});
}

}  // namespace
