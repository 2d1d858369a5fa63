// The settings a PNG picture carries in its text chunks, so that it can be rendered again.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "render/png/png_writer.h"
#include "run/settings/settings.h"

namespace run {

// Every key starts with this; the rest is "version", a setting's name, "decimal-separator"
// or "stopped".
inline constexpr std::string_view kKeyPrefix = "Quivvel:";

// The version, every setting in the order of SettingNames(), the decimal separator, and for
// a picture drawn only up to a failing step, what stopped it.
std::vector<render::PngText> RecordSettings(const RenderSettings& settings,
                                            std::string_view version, std::string_view stopped);

// Takes every recorded setting into `settings`; other keys are left alone. Throws
// SettingError, naming the picture, when it records no version or an unusable value.
void ApplyRecordedSettings(const std::vector<render::PngText>& texts,
                           const std::string& pictureName, RenderSettings& settings);

}  // namespace run
