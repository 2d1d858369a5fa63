// The OPTIONS section of quivvel-render's manual page, made from the option table at build
// time as the shell completions are, so that the page lists every option with its default.
#pragma once

#include <string>

#include "run/settings/settings.h"

namespace cli {

// The section's roff, from ".SS Settings" to the last option's paragraph, with the defaults as
// `initial` holds them.
std::string ManualOptions(const run::RenderSettings& initial);

// `page` with its marker line (kManualOptionsMarker) replaced by ManualOptions(initial); empty
// when the page has no such line.
std::string ManualWithOptions(const std::string& page, const run::RenderSettings& initial);

inline constexpr const char* kManualOptionsMarker =
    ".\\\" The options, made from the option table at build time.";

}  // namespace cli
