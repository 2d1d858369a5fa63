/*
 * Turns the text of the animation options into values and stops at the first combination that
 * cannot work. CheckAnimation branches on the frame count: zero leads to a search for options that
 * mean nothing without frames, another number to the output, range and sweep checks, in that
 * order. The checks write into the RunOptions they read, filling in the range, the sweeps and, for
 * a swept angle, the view. A refusal leaves as a UsageError.
 */
#include "run/animation_checks.h"
#include "rtl/quoted.h"

#include <limits>

#include "run/option_reader.h"
#include "run/outputs/output.h"
#include "run/outputs/video.h"
#include "run/settings/look_text.h"

namespace run {

namespace {

[[noreturn]] void Refuse(const std::string& message) {
    throw UsageError(message, false);
}

// Only an animation has these.
void RefuseWithoutFrames(const RunOptions& options) {
    const AnimationOptions& animation = options.animation;
    // The raw texts are tested, not the converted sweeps and range, because those are filled in
    // only when there are frames.
    if (!animation.sweepTexts.empty()) {
        Refuse("--sweep: only an animation has settings that change; give --frames N");
    }
    if (animation.rangeText) {
        Refuse("--frame-range: only an animation has frames; give --frames N");
    }
    if (animation.framesPerSecond) {
        Refuse("--fps: only an animation has a frame rate; give --frames N");
    }
    if (VideoFormatOf(options.output)) {
        Refuse("-o: " + rtl::QuotedValue(options.output) + " is a video, which needs --frames N");
    }
}

// Frames count from 1 and both ends belong to the range. Of 100 frames, 90 to 100 passes, 90 to 80
// fails the first test and 90 to 101 the second.
void CheckRange(AnimationOptions& animation) {
    if (!animation.rangeText) {
        animation.range = FrameRange{1, animation.frames};
        return;
    }
    // The result is dereferenced without a test, so a text that does not parse must not get this
    // far.
    const FrameRange range = *ParseFrameRangeText(*animation.rangeText);
    if (range.first > range.last) {
        Refuse("--frame-range: " + rtl::QuotedValue(*animation.rangeText) +
               " ends before it starts");
    }
    if (range.last > animation.frames) {
        Refuse("--frame-range: " + rtl::QuotedValue(*animation.rangeText) +
               " goes past the last of the " + std::to_string(animation.frames) + " frames");
    }
    animation.range = range;
}

// A sequence of numbered pictures or one video; nothing that streams the trajectory.
void CheckFramesOutput(const RunOptions& options) {
    if (options.output.empty()) {
        throw UsageError("no output file given (-o FILE)", true);
    }
    const std::optional<VideoFormat> video = VideoFormatOf(options.output);
    const std::optional<OutputKind> kind = OutputKindOf(options.output);
    // An empty kind compares unequal to both Png and Bmp, so a name of no known kind is refused
    // here along with the trajectory formats.
    if (!video && kind != OutputKind::Png && kind != OutputKind::Bmp) {
        Refuse("-o: " + rtl::QuotedValue(options.output) +
               " is not where an animation goes: NAME.png or NAME.bmp for numbered pictures, "
               "NAME.mp4, NAME.webm or NAME.gif for a video");
    }
    if (kind && !FitsOutput(*kind, options.settings.size)) {
        Refuse("--size: " + SizeText(options.settings.size) +
               " is too large for a BMP file; write a .png");
    }
    if (!options.pointsFile.empty()) {
        Refuse("--points: an animation writes pictures only, not the points");
    }
    if (!options.maximaFile.empty() || !options.crossingsFile.empty()) {
        Refuse(std::string(options.maximaFile.empty() ? "--crossings" : "--maxima") +
               ": an animation writes pictures only, not the maxima or crossings");
    }
    if (options.pointsWithPixels || options.pointsFromTransientEnd) {
        Refuse(std::string(options.pointsWithPixels ? "--points-pixels"
                                                    : "--points-from-transient-end") +
               ": an animation writes pictures only, not the points");
    }
    if (options.every != 1) {
        Refuse("--every: only an .obj or .ply file (-o) is thinned");
    }
    // Numbered pictures are done here; what follows holds for videos only.
    if (!video) {
        if (options.animation.framesPerSecond) {
            Refuse("--fps: only a video (-o NAME.mp4, NAME.webm or NAME.gif) has a frame rate");
        }
        return;
    }
    if (!options.countsFile.empty()) {
        Refuse("--counts: counts go beside numbered pictures (-o NAME.png), not a video");
    }
    const ImageSize size = options.settings.size;
    // One odd side is enough to refuse: 1920 by 1081 fails, 1920 by 1080 passes.
    if (*video == VideoFormat::Mp4 && (size.width % 2 != 0 || size.height % 2 != 0)) {
        Refuse("--size: an MP4 video needs an even width and height, not " + SizeText(size));
    }
    if (*video == VideoFormat::Gif && (size.width > kMaxGifSide || size.height > kMaxGifSide)) {
        Refuse("--size: a GIF is at most " + std::to_string(kMaxGifSide) +
               " pixels each way, not " + SizeText(size));
    }
}

void CheckSweeps(RunOptions& options, bool planeGiven) {
    AnimationOptions& animation = options.animation;
    // Starting from an empty list keeps a second call from doubling the sweeps.
    animation.sweeps.clear();
    for (const SweepText& text : animation.sweepTexts) {
        try {
            animation.sweeps.push_back(ConvertSweep(text, options.settings.decimalSeparator));
        } catch (const SettingError& error) {
            // Rethrown as a UsageError so that callers of CheckAnimation have one type to catch
            // for a bad command line.
            Refuse(error.what());
        }
        // The sweep just converted is the last in the list, so text.name is the option to name in
        // the message.
        if (animation.sweeps.back().kind == ValueKind::View && planeGiven) {
            Refuse("--sweep " + text.name + ": a swept view replaces the plane; give --sweep " +
                   text.name + " or --plane, not both");
        }
    }
    // A swept angle needs a view to be set in, with values for the angles that are not swept.
    // Zeros supply them; a view that was given is kept.
    if (SweepsTheView(animation.sweeps) && !options.settings.view) {
        options.settings.view = render::ViewAngles{0, 0, 0};
    }
}

}  // namespace

bool CheckAnimation(RunOptions& options, bool planeGiven) {
    // This path only reads the options, so after false the range and the sweeps are as they were
    // before the call.
    if (options.animation.frames == 0) {
        RefuseWithoutFrames(options);
        return false;
    }
    CheckFramesOutput(options);
    CheckRange(options.animation);
    CheckSweeps(options, planeGiven);
    return true;
}

}  // namespace run
