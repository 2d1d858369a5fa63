// Everything one run of quivvel-render is asked to do: the picture's settings, where its outputs
// go, and the animation around it. The option table fills it; the parser then checks it whole.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run/settings/settings.h"
#include "run/settings/sweep.h"

namespace run {

enum class Action { Render, Help, Version };

// Counters past this are refused unless --max-memory allows them.
inline constexpr std::uint64_t kDefaultMaxMemory = std::uint64_t{4} << 30;

// Frames `first` to `last` of an animation, both included, counted from 1.
struct FrameRange {
    std::int32_t first = 1;
    std::int32_t last = 1;
};

// "FIRST:LAST", each a whole number from 1; whether FIRST comes before LAST is checked with
// the number of frames.
std::optional<FrameRange> ParseFrameRangeText(std::string_view text);

// Part `index` of `parts` of a density picture's trajectories (--part I/N), from 1.
struct PicturePart {
    std::int32_t index = 1;
    std::int32_t parts = 1;
};

// "I/N", each a whole number from 1; whether I is at most N is checked with the picture.
std::optional<PicturePart> ParsePartText(std::string_view text);

inline constexpr double kDefaultFramesPerSecond = 30;

struct AnimationOptions {
    std::int32_t frames = 0;  // 0: one picture, no animation
    std::vector<SweepText> sweepTexts;
    std::vector<Sweep> sweeps;  // the texts converted, once the command line is read
    std::optional<std::string> rangeText;
    FrameRange range;  // every frame unless --frame-range narrows it
    std::optional<double> framesPerSecond;
};

struct RunOptions {
    Action action = Action::Render;
    RenderSettings settings;
    std::string output;  // "-" for standard output
    bool keepPartial = false;
    std::string countsFile;  // a density render's counts as .npy; empty for none
    std::uint64_t maxMemory = kDefaultMaxMemory;
    std::string pointsFile;               // the stored points as .csv or .npy; empty for none
    std::string maximaFile;               // the maxima of z as .csv or .npy; empty for none
    std::string crossingsFile;            // the crossings of --section, likewise
    bool pointsFromTransientEnd = false;  // points, OBJ and PLY: only the drawn steps
    bool pointsWithPixels = false;
    std::int32_t every = 1;  // OBJ and PLY keep every this many points
    std::int32_t jobs = 0;   // threads; 0 for one per core
    // --fit: the scale and offsets chosen to frame the picture, with this margin on every side
    // as a fraction of the smaller side.
    std::optional<double> fitMargin;
    // --frames and what goes with it
    AnimationOptions animation;
    // --part: only this part's counts, written as .npz for --join
    std::optional<PicturePart> part;
    // --join: the parts whose counts add up to the picture, and the settings given beside
    // them (only ones that colour the counts), which replace the parts' recorded ones
    std::vector<std::string> joinParts;
    std::vector<std::string> joinSettings;
};

// The threads -j asks for, or one per core.
std::int32_t ThreadsOf(const RunOptions& options);

}  // namespace run
