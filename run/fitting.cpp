#include "run/fitting.h"

#include "render/engine/framing.h"
#include "run/settings/field_reading.h"
#include "run/settings/field_text.h"
#include "run/settings/look_text.h"
#include "run/settings/sweep.h"

namespace run {

namespace {

// The settings of each frame looked at: the picture's own, or every frame's.
std::vector<RenderSettings> FramesLookedAt(const RunOptions& options) {
    const std::int32_t frames = options.animation.frames;
    if (frames == 0) {
        return {options.settings};
    }
    std::vector<RenderSettings> settings;
    for (std::int32_t frame = 1; frame <= frames; ++frame) {
        settings.push_back(
            FrameSettings(options.settings, options.animation.sweeps, frame, frames));
    }
    return settings;
}

}  // namespace

std::optional<render::RenderFailure> FitToImage(RunOptions& options,
                                                const std::function<bool()>& keepGoing) {
    // The scale in force plays no part in where the steps go, but it is read with the fields:
    // a recorded one that would overflow must not stop the fit that replaces it.
    RunOptions unscaled = options;
    unscaled.settings.fields.Scaling = "1";
    render::DrawnExtent extent;
    for (const RenderSettings& frame : FramesLookedAt(unscaled)) {
        const render::ExtentRun run = render::MeasureExtent(ReadSettings(frame), keepGoing);
        if (run.failure) {
            return run.failure;
        }
        if (run.stopped) {
            return std::nullopt;
        }
        extent.Merge(run.extent);
    }
    const ImageSize size = options.settings.size;
    const std::optional<render::Framing> framing =
        render::FramingOf(extent, size.width, size.height, *options.fitMargin);
    if (!framing) {
        return std::nullopt;  // nothing is drawn: the settings stand as they are
    }
    RenderSettings& settings = options.settings;
    const std::optional<std::string> scaling =
        FieldDecimalText(framing->scaling, settings.decimalSeparator);
    if (!scaling) {
        throw SettingError("--fit: the scale " + DecimalText(framing->scaling) +
                           " cannot be written as the field reads it");
    }
    settings.fields.Scaling = *scaling;
    settings.fields.OffsetLeft = std::to_string(framing->offsetLeft);
    settings.fields.OffsetTop = std::to_string(framing->offsetTop);
    return std::nullopt;
}

}  // namespace run
