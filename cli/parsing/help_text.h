// What --help and --version print.
#pragma once

#include <string>
#include <string_view>

#include "run/settings/settings.h"

namespace cli {

// The usage, with the defaults as `initial` holds them.
std::string HelpText(const run::RenderSettings& initial);
std::string VersionText();

// The line under a command-line error.
std::string UsageHint();

}  // namespace cli
