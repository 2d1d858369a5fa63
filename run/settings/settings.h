// Everything one render of the headless renderer uses, kept as the main window keeps it: the
// seven fields and the spin box as texts (converted only when the render reads them), the
// other controls as values.
#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "render/engine/read_inputs.h"
#include "render/engine/render.h"
#include "render/engine/view.h"
#include "render/look/tone_map.h"
#include "run/settings/value_text.h"

namespace run {

struct RenderSettings {
    render::FieldTexts fields;
    std::string thickness = "1";  // the spin box's text
    render::Plane plane = render::Plane::XY;
    render::DrawType type = render::DrawType::Dots;
    gfx::Colour foreground = gfx::kWhite;
    gfx::Colour background = gfx::kBlack;
    bool noBackground = false;  // --bg none: a transparent PNG; `background` stays as it was
    ImageSize size;
    char decimalSeparator = '.';  // the one the field texts are written with

    // Only quivvel-render has these.
    std::optional<render::ViewAngles> view;  // in place of the plane when set
    render::Tone tone = render::Tone::Log;
    double gamma = render::kDefaultGamma;
    double exposure = 1.0;
    std::string gradient;  // a gradient's name or stops; empty: from the background to --fg
    render::Glow glow;     // off unless given
    std::int32_t supersample = 1;
    std::int32_t depth = 8;         // bits per channel of a density PNG
    std::int32_t trajectories = 1;  // a density picture's Count shared among these
    // The plane of --type section and --crossings; none for z = b - 1, upward.
    std::optional<render::SectionPlane> section;

    // The version whose rules draw the picture, and which it records: this program's, or the
    // one a picture read by --from recorded, so that it is drawn again as it was.
    std::string version;
};

// This program's version.
std::string_view ProgramVersion();

// Density pictures are placed by floor from version 1.1.0 on; the pictures of 1.0.0 truncated,
// as dots and lines still do.
inline constexpr std::string_view kTruncatedDensityVersion = "1.0.0";
bool PlacesDensityByFloor(const RenderSettings& settings);

// A value the command line or a picture gave for a setting cannot be used. The message
// names the option.
class SettingError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What the main window holds when it is created, written with the current decimal separator.
RenderSettings InitialSettings();

// The names of the settings a picture records, in the option table's order: "a", "b", "c",
// "count", ... "trajectories". The options are spelled "-a" ... "--trajectories".
std::span<const std::string_view> SettingNames();
bool IsSettingName(std::string_view name);
std::string OptionOf(std::string_view name);

// Stores `value` for the named setting. The seven field texts and the thickness are taken as
// they are; the others must be valid, else SettingError.
void ApplySetting(RenderSettings& settings, std::string_view name, const std::string& value);

// The named setting as text: the field texts exactly as given, the others canonical.
std::string SettingText(const RenderSettings& settings, std::string_view name);

// The spin box, the swatches and the radio groups as the reading step takes them.
render::ControlSettings ControlsOf(const RenderSettings& settings);

// How a density render of these settings colours its counts.
render::ToneMapping ToneMappingOf(const RenderSettings& settings);

}  // namespace run
