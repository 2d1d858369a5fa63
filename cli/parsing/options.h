// The command line of quivvel-render.
#pragma once

#include <string>
#include <vector>

#include "run/option_reader.h"

namespace cli {

// Reads the arguments (without the program name) in order, starting from `initial`, through
// run::OptionReader. "--name=value", "--name value", "-a value" and "-avalue" all work; a value
// is taken as it stands, even when it starts with "-". --help and --version end the reading.
// Anything wrong raises run::UsageError.
run::RunOptions ParseOptions(const std::vector<std::string>& args,
                             const run::RenderSettings& initial,
                             const run::PictureReader& readPicture);

}  // namespace cli
