// The options of a run, taken one at a time and then checked together, whoever gives them: the
// command line's arguments, the Python module's keywords.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "render/png/png_writer.h"
#include "run/outputs/output.h"
#include "run/settings/option_table.h"
#include "run/settings/run_options.h"

namespace run {

// Options that cannot be followed. `WantsHint` asks the command line for its pointer to --help.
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

// What a run makes when it writes no files (the Python module's arrays): the checks that depend
// on where the picture, the counts and the points go see these instead of -o, --counts and
// --points.
struct MadeOutputs {
    OutputKind picture = OutputKind::Png;  // the pixels a file of this kind holds
    bool counts = false;                   // the counts, as --counts FILE.npy holds them
    bool points = false;                   // the points, as --points FILE.npy holds them
};

// Takes the options in order, starting from `initial`; a later setting replaces an earlier one,
// and --from takes every setting the picture recorded at its place in the order. --plane and
// --view exclude each other when both are given; a picture read by --from sets both (one of
// them unused). Anything wrong raises UsageError.
class OptionReader {
  public:
    OptionReader(const RenderSettings& initial, PictureReader readPicture);
    // Starts from options made as values rather than read (the explorer's exports).
    explicit OptionReader(RunOptions made);

    // One option's value as written, `spelled` as messages name the option ("--jobs", "-j");
    // a flag or an optional value left out takes an empty text.
    void Apply(const OptionEntry& entry, std::string_view spelled, const std::string& value);
    // One option's value as what it stands for, checked as its text would be; a text is read
    // as Apply reads it. Only the options with a setter of values (OptionEntry::setValue or
    // applyValue) take other values.
    void Set(const OptionEntry& entry, std::string_view spelled, const OptionValue& value);

    // The run makes these rather than files: -o, --counts and --points are not looked at.
    void Makes(const MadeOutputs& made) { made_ = made; }

    // True once --help or --version asked for something other than a picture.
    bool Ended() const noexcept { return options_.action != Action::Render; }

    // The options, checked together unless the reading ended early.
    RunOptions Finish() &&;

  private:
    // After an option's value is stored: --plane and --view given together are refused.
    void Taken(const OptionEntry& entry);

    RunOptions options_;
    PictureReader readPicture_;
    std::string separatorFrom_;  // the picture whose recorded separator is in force
    bool planeGiven_ = false;
    bool viewGiven_ = false;
    std::optional<MadeOutputs> made_;
    std::set<std::string_view> given_;
};

// Options made as values, checked as OptionReader::Finish checks them.
RunOptions CheckedOptions(RunOptions made);

}  // namespace run
