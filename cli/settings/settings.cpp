/*
 * Reaches a render's settings by option name and turns them into the values that drawing takes.
 * Reading and writing a setting both go through its entry in the option table, which holds the
 * functions that set it and give its text, so no setting is named here. ControlsOf and
 * ToneMappingOf then derive the controls and the colouring from settings already filled in.
 */
#include "cli/settings/settings.h"

#include <vector>

#include "cli/settings/option_table.h"
#include "render/gradient.h"
#include "rtl/conversions.h"

namespace cli {

RenderSettings InitialSettings() {
    render::WorkingValues values;
    values.WorkingParams = render::DefaultParams;
    RenderSettings settings;
    settings.fields = render::CreationFieldTexts(values);
    settings.decimalSeparator = rtl::DecimalSeparator();
    return settings;
}

std::span<const std::string_view> SettingNames() {
    // Gathered on the first call and kept for good, so the returned span stays valid; the names
    // keep the table's order.
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> recorded;
        for (const OptionSpec& spec : OptionTable()) {
            if (spec.recorded) {
                recorded.push_back(spec.name);
            }
        }
        return recorded;
    }();
    return names;
}

bool IsSettingName(std::string_view name) {
    const OptionSpec* spec = FindOption(name);
    // An option without a setter is in the table but is no setting; ApplySetting and SettingText
    // throw for it.
    return spec != nullptr && spec->set != nullptr;
}

std::string OptionOf(std::string_view name) {
    // So "o" becomes "-o" and "count" becomes "--count".
    return (name.size() == 1 ? "-" : "--") + std::string(name);
}

namespace {

const OptionSpec& SettingSpec(std::string_view name) {
    const OptionSpec* spec = FindOption(name);
    if (spec == nullptr || spec->set == nullptr) {
        throw std::invalid_argument("no setting named " + std::string(name));
    }
    return *spec;
}

}  // namespace

void ApplySetting(RenderSettings& s, std::string_view name, const std::string& value) {
    SettingSpec(name).set(s, value);
}

std::string SettingText(const RenderSettings& s, std::string_view name) {
    return SettingSpec(name).text(s);
}

render::ControlSettings ControlsOf(const RenderSettings& settings) {
    render::ControlSettings controls;
    controls.foreground = settings.foreground;
    controls.background = settings.background;
    controls.planeIndex = settings.plane;
    controls.typeIndex = settings.type;
    // The spin box's rule: a text that does not convert gives its minimum, 1, unclamped.
    std::int32_t thickness = 1;
    controls.thickness = rtl::TryStrToInt(settings.thickness, thickness) ? thickness : 1;
    return controls;
}

render::ToneMapping ToneMappingOf(const RenderSettings& settings) {
    render::ToneMapping look;
    look.tone = settings.tone;
    look.gamma = settings.gamma;
    look.exposure = settings.exposure;
    // An empty gradient text never reaches Parse: it means a blend from the background to the
    // foreground colour.
    look.gradient = settings.gradient.empty()
                        ? render::Gradient::Between(settings.background, settings.foreground)
                        : render::Gradient::Parse(settings.gradient);
    look.background = settings.background;
    return look;
}

}  // namespace cli
