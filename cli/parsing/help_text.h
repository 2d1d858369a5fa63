// What --help and --version print.
#pragma once

#include <string>
#include <string_view>

#include "cli/settings/settings.h"

namespace cli {

inline constexpr std::string_view kProgramName = "quivvel-render";

std::string_view Version();

// The usage, with the defaults as `initial` holds them.
std::string HelpText(const RenderSettings& initial);
std::string VersionText();

// The line under a command-line error.
std::string UsageHint();

}  // namespace cli
