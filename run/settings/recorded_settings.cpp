/*
 * Converts render settings to the keyed texts stored in a picture, and back again. Both directions
 * build or strip the same key prefix, so a key's name has to match on the writing and the reading
 * side. Reading first requires a version entry, then refuses repeated keys, and only then stores
 * the entries one by one in the order they stand.
 */
#include "run/settings/recorded_settings.h"
#include "rtl/quoted.h"

#include <algorithm>
#include <set>

#include "run/settings/option_table.h"

namespace run {

namespace {

std::string Key(std::string_view name) {
    return std::string(kKeyPrefix) + std::string(name);
}

bool HasKey(const std::vector<render::PngText>& texts, std::string_view name) {
    return std::any_of(texts.begin(), texts.end(),
                       [key = Key(name)](const render::PngText& t) { return t.key == key; });
}

// A prefixed name that matches no branch, such as "stopped", is passed over without an error.
void ApplyOne(const render::PngText& text, RenderSettings& settings) {
    const std::string_view key = text.key;
    if (!key.starts_with(kKeyPrefix)) {
        return;
    }
    const std::string_view name = key.substr(kKeyPrefix.size());
    if (IsSettingName(name)) {
        ApplySetting(settings, name, text.text);
    } else if (name == "version") {
        settings.version = text.text;
    } else if (name == "decimal-separator") {
        // The fields are written with a full stop or a comma; any other character would read
        // the recorded numbers as something else ('0' makes c = 2.66666666666667 a 2 followed
        // by fifteen digits).
        if (text.text.size() != 1) {
            throw SettingError("decimal-separator: " + rtl::QuotedValue(text.text) +
                               " is not one character");
        }
        if (text.text != "." && text.text != ",") {
            throw SettingError("decimal-separator: " + rtl::QuotedValue(text.text) +
                               " is neither '.' nor ','");
        }
        // The checks above leave exactly one character, so index 0 exists.
        settings.decimalSeparator = text.text[0];
    }
}

// Which of two values was meant is not for us to guess: a picture names each key once.
void RefuseTwice(const std::vector<render::PngText>& texts) {
    std::set<std::string_view> seen;
    for (const render::PngText& text : texts) {
        // The prefix test comes first, so keys of other programs may repeat. The set holds views
        // into `texts`, which outlives it.
        if (text.key.starts_with(kKeyPrefix) && !seen.insert(text.key).second) {
            throw SettingError("the picture records " + rtl::QuotedValue(text.key) + " twice");
        }
    }
}

}  // namespace

std::vector<render::PngText> RecordSettings(const RenderSettings& settings,
                                            std::string_view version, std::string_view stopped) {
    std::vector<render::PngText> texts{{Key("version"), std::string(version)}};
    const RenderSettings defaults = InitialSettings();
    for (const std::string_view name : SettingNames()) {
        std::string text = SettingText(settings, name);
        // The comparison is between texts, so a value that prints like the default is left out.
        // Reading such a picture leaves that setting as the caller had it.
        if (FindOption(name)->recordedWhenSet && text == SettingText(defaults, name)) {
            continue;
        }
        texts.push_back({Key(name), std::move(text)});
    }
    texts.push_back({Key("decimal-separator"), std::string(1, settings.decimalSeparator)});
    if (!stopped.empty()) {
        texts.push_back({Key("stopped"), std::string(stopped)});
    }
    return texts;
}

void ApplyRecordedSettings(const std::vector<render::PngText>& texts,
                           const std::string& pictureName, RenderSettings& settings) {
    const std::string source = "--from " + pictureName + ": ";
    if (!HasKey(texts, "version")) {
        throw SettingError(source + "the picture records no Quivvel settings");
    }
    try {
        // Runs before the loop so that a repeated key is refused while `settings` is still
        // untouched; a bad value found later leaves the earlier entries stored.
        RefuseTwice(texts);
        for (const render::PngText& text : texts) {
            ApplyOne(text, settings);
        }
    } catch (const SettingError& error) {
        // The helpers' messages don't name the picture, so it is put in front here.
        throw SettingError(source + error.what());
    }
}

}  // namespace run
