// The keyword arguments of the module's functions, read as quivvel-render reads its options:
// each setting's long name with "_" for "-", plus the few the command line spells otherwise
// (threads for -j). Values are the command line's texts or the Python values they stand for.
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "run/settings/option_table.h"
#include "run/settings/run_options.h"

namespace quivvel {

namespace py = pybind11;

// What a function does with the settings, and so which keywords and command-line checks it
// takes.
// Events: maxima() and crossings().
enum class Purpose { Counts, Points, Picture, Tone, Events };

struct Call {
    run::RunOptions options;
    py::object progress;  // None or a callable (done, total)
};

// The keywords a function of that purpose takes, in the order its signature shows them.
std::vector<std::string> KeywordsOf(Purpose purpose);

// The settings a function is called with. An unknown keyword raises TypeError; a value the
// command line refuses raises ValueError with its message, counters past max_memory
// MemoryError. `more` are options the function adds after the keywords' own, each an option's
// name in the table and its value: {"size", std::vector<run::OptionNumber>{64, 48}}.
using NamedValues = std::vector<std::pair<std::string_view, run::OptionValue>>;
Call ReadCall(Purpose purpose, const py::kwargs& kwargs, const NamedValues& more = {});

// A setting's keyword and back: "offset-top" <-> "offset_top".
std::string KeywordOf(std::string_view name);

}  // namespace quivvel
