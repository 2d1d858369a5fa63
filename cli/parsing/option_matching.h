// Which option of the table a written option stands for, as GNU tools match them: an exact
// spelling, or an unambiguous prefix of a long option ("--traj" for "--trajectories"). An
// unknown option is answered with the nearest spelling when one is close.
#pragma once

#include <string>
#include <string_view>

#include "run/settings/option_table.h"

namespace cli {

struct MatchedOption {
    const run::OptionEntry* entry = nullptr;
    std::string spelled;  // the option's full spelling in the form written: "--jobs" or "-j"
};

// `written` is "-a" or "--name" without any "=value". An unknown or ambiguous option raises
// run::UsageError with its message: "unknown option '--cout'; did you mean '--count'?", or
// "option '--p' is ambiguous; possibilities: '--plane' '--points' ...".
MatchedOption MatchOption(std::string_view written);

// The number of single-character insertions, deletions, substitutions and swaps of neighbours
// that turn one text into the other.
std::size_t EditDistance(std::string_view a, std::string_view b);

}  // namespace cli
