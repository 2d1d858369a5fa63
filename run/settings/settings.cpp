/*
 * Builds the settings a render starts from, reads and writes single settings by name, and converts
 * the whole set into what the engine and the colouring take. Access by name goes through the
 * option table: SettingEntry finds the entry, and the entry's own functions store the value or
 * give its text.
 */
#include "run/settings/settings.h"

#include <vector>

#include "render/look/gradient.h"
#include "rtl/conversions.h"
#include "run/settings/option_table.h"

namespace run {

RenderSettings InitialSettings() {
    render::WorkingValues values;
    values.WorkingParams = render::DefaultParams;
    RenderSettings settings;
    settings.fields = render::CreationFieldTexts(values);
    settings.decimalSeparator = rtl::DecimalSeparator();
    settings.version = std::string(ProgramVersion());
    return settings;
}

std::string_view ProgramVersion() {
    return QUIVVEL_VERSION;
}

bool PlacesDensityByFloor(const RenderSettings& settings) {
    // Only an exact match with the one version text turns floor off; any other text, older or
    // newer, leaves it on.
    return settings.version != kTruncatedDensityVersion;
}

std::span<const std::string_view> SettingNames() {
    // Built on the first call and unchanged afterwards, so the returned span stays valid for the
    // rest of the program.
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> recorded;
        for (const OptionEntry& entry : OptionTable()) {
            if (entry.recorded) {
                recorded.push_back(entry.name);
            }
        }
        return recorded;
    }();
    return names;
}

bool IsSettingName(std::string_view name) {
    const OptionEntry* entry = FindOption(name);
    // An option can be in the table without `set`; such a one is not a setting.
    return entry != nullptr && entry->set != nullptr;
}

std::string OptionOf(std::string_view name) {
    return (name.size() == 1 ? "-" : "--") + std::string(name);
}

namespace {

const OptionEntry& SettingEntry(std::string_view name) {
    const OptionEntry* entry = FindOption(name);
    if (entry == nullptr || entry->set == nullptr) {
        // A std::invalid_argument is not a SettingError, so a handler for bad values does not
        // catch an unknown name.
        throw std::invalid_argument("no setting named " + std::string(name));
    }
    return *entry;
}

}  // namespace

void ApplySetting(RenderSettings& s, std::string_view name, const std::string& value) {
    const OptionEntry& entry = SettingEntry(name);
    // The second argument is the spelling the option goes by; ConvertValue in the sweeps passes
    // "--sweep NAME" in its place.
    entry.set(s, MainSpelling(entry), value);
}

std::string SettingText(const RenderSettings& s, std::string_view name) {
    return SettingEntry(name).text(s);
}

render::ControlSettings ControlsOf(const RenderSettings& settings) {
    render::ControlSettings controls;
    controls.foreground = settings.foreground;
    controls.background = settings.background;
    controls.planeIndex = static_cast<std::int32_t>(settings.plane);
    controls.typeIndex = static_cast<std::int32_t>(settings.type);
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
    // With no gradient given, the ramp runs from background to foreground. A transparent picture
    // starts it at black instead, while `background` itself is still handed on unchanged.
    look.gradient =
        settings.gradient.empty()
            ? render::Gradient::Between(settings.noBackground ? gfx::kBlack : settings.background,
                                        settings.foreground)
            : render::Gradient::Parse(settings.gradient);
    look.background = settings.background;
    look.glow = settings.glow;
    look.transparent = settings.noBackground;
    return look;
}

}  // namespace run
