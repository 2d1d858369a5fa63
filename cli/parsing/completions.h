// The shell completions of quivvel-render, made from its option table when the program is
// built: option names, the fixed values of the options that have them, and file names by
// extension for the options that take files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cli {

// The script for "bash", "zsh" or "fish"; nothing for another shell.
std::optional<std::string> CompletionScript(std::string_view shell);

}  // namespace cli
