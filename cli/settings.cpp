/*
 * Translates between setting names with their texts and the fields of RenderSettings. ApplySetting
 * stores a text under a name and SettingText gives it back; both try the fields kept as raw text
 * first, then the parsed ones, then the look settings. A parsed value that is refused raises
 * SettingError. ControlsOf and ToneMappingOf then turn the stored settings into what the renderer
 * takes.
 */
#include "cli/settings.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "cli/look_text.h"
#include "render/look/gradient.h"
#include "rtl/conversions.h"

namespace cli {

namespace {

// ApplySetting and SettingText do not consult this list but compare names themselves, so a new
// setting has to be added here and in both directions.
constexpr std::array<std::string_view, 21> kNames{
    "a",     "b",     "c",         "count",    "scale", "offset-left", "offset-top",
    "plane", "type",  "thickness", "fg",       "bg",    "size",        "view",
    "tone",  "gamma", "exposure",  "gradient", "aa",    "depth",       "trajectories"};

// The texts that are stored as given; S is RenderSettings, const or not.
template <typename S>
auto FieldText(S& s, std::string_view name) -> decltype(&s.thickness) {
    // The table holds pointers into `s`, so the result lives only as long as `s` does. A const S
    // yields pointers to const, which lets reading and writing share one table.
    const std::array<std::pair<std::string_view, decltype(&s.thickness)>, 8> texts{{
        {"a", &s.fields.a},
        {"b", &s.fields.b},
        {"c", &s.fields.c},
        {"count", &s.fields.Count},
        {"scale", &s.fields.Scaling},
        {"offset-left", &s.fields.OffsetLeft},
        {"offset-top", &s.fields.OffsetTop},
        {"thickness", &s.thickness},
    }};
    for (const auto& [key, text] : texts) {
        if (key == name) {
            return text;
        }
    }
    // Null tells the callers to go on with the settings that are parsed.
    return nullptr;
}

// Gives messages such as "--gamma: '-1' is not a number above 0 ...", with the option spelled as
// the user types it.
[[noreturn]] void Reject(std::string_view name, const std::string& value,
                         std::string_view expected) {
    throw SettingError(OptionOf(name) + ": '" + value + "' is not " + std::string(expected));
}

// Unwraps a parse result or raises SettingError. Callers assign only what it returns, so a refused
// value leaves the old setting in place.
template <typename T>
T Require(const std::optional<T>& parsed, std::string_view name, const std::string& value,
          std::string_view expected) {
    if (!parsed) {
        Reject(name, value, expected);
    }
    return *parsed;
}

// A number above zero.
double Positive(std::string_view name, const std::string& value) {
    const double number = Require(ParseDecimalText(value), name, value,
                                  "a number above 0 (with '.' as the decimal point)");
    // A zero or negative number that did parse gets the same message as a text that is no number.
    if (number <= 0) {
        Reject(name, value, "a number above 0 (with '.' as the decimal point)");
    }
    return number;
}

// The settings of quivvel-render's own options; false for any other name.
bool ApplyLookSetting(RenderSettings& s, std::string_view name, const std::string& value) {
    if (name == "view") {
        s.view = Require(ParseViewText(value), name, value,
                         "a view (YAW,PITCH or YAW,PITCH,ROLL in degrees, '.' as the decimal "
                         "point, or none)");
    } else if (name == "tone") {
        s.tone = Require(ParseToneText(value), name, value, "a tone curve (log or linear)");
    } else if (name == "gamma" || name == "exposure") {
        (name == "gamma" ? s.gamma : s.exposure) = Positive(name, value);
    } else if (name == "gradient") {
        // An empty text skips the check because it is a valid setting: ToneMappingOf then blends
        // between the background and foreground colours.
        if (!value.empty()) {
            try {
                // Parsed only to find errors now. The text itself is kept and parsed again in
                // ToneMappingOf, and an error here leaves the previous gradient unchanged.
                render::Gradient::Parse(value);
            } catch (const render::GradientError& error) {
                throw SettingError(OptionOf(name) + ": " + error.what());
            }
        }
        s.gradient = value;
    } else if (name == "aa") {
        s.supersample =
            Require(ParseWholeText(value, 1, render::kMaxSupersample), name, value,
                    "a whole number from 1 to " + std::to_string(render::kMaxSupersample));
    } else if (name == "trajectories") {
        s.trajectories = Require(ParseWholeText(value, 1, std::numeric_limits<std::int32_t>::max()),
                                 name, value, "a whole number of 1 or more");
    } else if (name == "depth") {
        const std::optional<std::int32_t> depth = ParseWholeText(value, 8, 16);
        // The range check above lets 9 to 15 through, so a depth of 12 is turned into an empty
        // value here and Require refuses it.
        s.depth = Require(depth && (*depth == 8 || *depth == 16) ? depth : std::nullopt, name,
                          value, "a depth in bits per channel (8 or 16)");
    } else {
        // Lets ApplySetting tell an unknown name from a refused value, which throws instead.
        return false;
    }
    return true;
}

// The text of quivvel-render's own settings; empty for any other name.
std::optional<std::string> LookSettingText(const RenderSettings& s, std::string_view name) {
    if (name == "view") {
        return ViewText(s.view);
    }
    if (name == "tone") {
        return std::string(ToneText(s.tone));
    }
    if (name == "gamma" || name == "exposure") {
        return DecimalText(name == "gamma" ? s.gamma : s.exposure);
    }
    if (name == "gradient") {
        // May be an empty text, which is why the function returns an optional: an empty gradient
        // is a value, while nullopt means an unknown name.
        return s.gradient;
    }
    if (name == "aa" || name == "depth") {
        return std::to_string(name == "aa" ? s.supersample : s.depth);
    }
    if (name == "trajectories") {
        return std::to_string(s.trajectories);
    }
    return std::nullopt;
}

}  // namespace

RenderSettings InitialSettings() {
    render::WorkingValues values;
    values.WorkingParams = render::DefaultParams;
    RenderSettings settings;
    settings.fields = render::CreationFieldTexts(values);
    // The separator in force now is stored beside the texts because the default texts are written
    // with it.
    settings.decimalSeparator = rtl::DecimalSeparator();
    return settings;
}

std::span<const std::string_view> SettingNames() {
    return kNames;
}

bool IsSettingName(std::string_view name) {
    return std::find(kNames.begin(), kNames.end(), name) != kNames.end();
}

std::string OptionOf(std::string_view name) {
    // The length decides: "a" becomes "-a", while "aa" becomes "--aa".
    return (name.size() == 1 ? "-" : "--") + std::string(name);
}

void ApplySetting(RenderSettings& s, std::string_view name, const std::string& value) {
    // These texts are stored without a check, so a bad number in one of them is not noticed here
    // but only when it is converted.
    if (std::string* text = FieldText(s, name)) {
        *text = value;
    } else if (name == "plane") {
        s.plane = Require(ParsePlaneText(value), name, value, "a plane (x-y, z-y or x-z)");
    } else if (name == "type") {
        s.type =
            Require(ParseTypeText(value), name, value, "a drawing type (dots, line or density)");
    } else if (name == "fg" || name == "bg") {
        // The colour is parsed before a field is chosen, so a refused text changes neither of the
        // two.
        const gfx::Colour colour =
            Require(ParseColourText(value), name, value, "a colour (#RRGGBB)");
        (name == "fg" ? s.foreground : s.background) = colour;
    } else if (name == "size") {
        s.size =
            Require(ParseSizeText(value), name, value,
                    "an image size (WxH, each side 1 to " + std::to_string(kMaxImageSide) + ")");
    } else if (!ApplyLookSetting(s, name, value)) {
        // An unknown name is a caller's mistake and not a bad value, hence another exception type
        // than SettingError; IsSettingName can test a name beforehand.
        throw std::invalid_argument("no setting named " + std::string(name));
    }
}

std::string SettingText(const RenderSettings& s, std::string_view name) {
    // Returned exactly as it was given to ApplySetting, without any normalising; the settings
    // below are written anew from their parsed values.
    if (const std::string* text = FieldText(s, name)) {
        return *text;
    }
    if (name == "plane") {
        return std::string(PlaneText(s.plane));
    }
    if (name == "type") {
        return std::string(TypeText(s.type));
    }
    if (name == "fg" || name == "bg") {
        return ColourText(name == "fg" ? s.foreground : s.background);
    }
    if (name == "size") {
        return SizeText(s.size);
    }
    if (std::optional<std::string> text = LookSettingText(s, name)) {
        return *text;
    }
    throw std::invalid_argument("no setting named " + std::string(name));
}

render::ControlSettings ControlsOf(const RenderSettings& settings) {
    render::ControlSettings controls;
    controls.foreground = settings.foreground;
    controls.background = settings.background;
    controls.planeIndex = settings.plane;
    controls.typeIndex = settings.type;
    // The spin box's rule: a text that does not convert gives its minimum, 1, unclamped.
    std::int32_t thickness = 1;
    // "abc" gives 1, while "-3" converts and is passed on as -3.
    controls.thickness = rtl::TryStrToInt(settings.thickness, thickness) ? thickness : 1;
    return controls;
}

render::ToneMapping ToneMappingOf(const RenderSettings& settings) {
    render::ToneMapping look;
    look.tone = settings.tone;
    look.gamma = settings.gamma;
    look.exposure = settings.exposure;
    // Without a gradient text the colours are taken at this moment, so later changes to foreground
    // or background need a new ToneMapping.
    look.gradient = settings.gradient.empty()
                        ? render::Gradient::Between(settings.background, settings.foreground)
                        : render::Gradient::Parse(settings.gradient);
    look.background = settings.background;
    return look;
}

}  // namespace cli
