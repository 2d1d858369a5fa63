// The command line of quivvel-render.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/settings/run_options.h"
#include "render/png/png_writer.h"

namespace cli {

// A command line that cannot be followed. `WantsHint` asks for the pointer to --help.
class UsageError : public std::runtime_error {
  public:
    UsageError(const std::string& message, bool wantsHint)
        : std::runtime_error(message), wantsHint_(wantsHint) {}
    bool WantsHint() const noexcept { return wantsHint_; }

  private:
    bool wantsHint_;
};

// The counters a density picture needs pass --max-memory: refused before any work, which
// callers other than the command line report as a lack of memory.
class MemoryLimitError : public UsageError {
  public:
    explicit MemoryLimitError(const std::string& message) : UsageError(message, false) {}
};

// The text chunks of the picture of that name, for --from. Failures are rtl exceptions.
using PictureReader = std::function<std::vector<render::PngText>(const std::string& name)>;

// Reads the arguments (without the program name) in order, starting from `initial`; a later
// setting replaces an earlier one, and --from takes every setting the picture recorded at its
// place in the line. "--name=value", "--name value", "-a value" and "-avalue" all work; a
// value is taken as it stands, even when it starts with "-". --help and --version end the
// reading. --plane and --view exclude each other on the command line; a picture read by --from
// sets both (one of them unused). Anything wrong raises UsageError.
CliOptions ParseOptions(const std::vector<std::string>& args, const RenderSettings& initial,
                        const PictureReader& readPicture);

}  // namespace cli
