/*
 * Generates the Python signatures shown in docstrings and in the type stub. Both entry points go
 * through Signature, which lists parameters in the order KeywordsOf gives them: DocOf takes the
 * untyped form with real defaults and wraps it, StubText the typed form, one line per function.
 * Defaults are quoted by Python's own repr, so either call needs a running interpreter and the
 * GIL.
 */
#include "docs.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "run/settings/settings.h"

namespace quivvel {

namespace {

// The keywords that are not settings: their defaults as a signature shows them, and their types.
struct Extra {
    std::string_view keyword;
    std::string_view shown;
    std::string_view type;
};

// `shown` is Python source text, so a string default carries its own quotes. `type` may use only
// names that the stub's header in StubText imports or defines, such as Value.
constexpr Extra kExtras[] = {
    {"decimal_separator", "'.'", "Optional[str]"},
    {"threads", "None", "Optional[int]"},
    {"max_memory", "'4G'", "Value"},
    {"keep_partial", "False", "bool"},
    {"pixels", "False", "bool"},
    {"from_transient_end", "False", "bool"},
    {"part", "None", "Optional[Tuple[int, int]]"},
    {"progress", "None", "Optional[Callable[[int, int], object]]"},
};

struct Parameter {
    std::string keyword;
    std::string shown;
    std::string type;
};

// Each keyword of the function with its default as Python writes it, and its stub type.
std::vector<Parameter> Parameters(Purpose purpose) {
    const run::RenderSettings initial = run::InitialSettings();
    std::vector<Parameter> parameters;
    for (const std::string& keyword : KeywordsOf(purpose)) {
        // The table is searched first; a keyword found there is never looked up as a setting.
        const auto extra = std::find_if(std::begin(kExtras), std::end(kExtras),
                                        [&](const Extra& e) { return e.keyword == keyword; });
        if (extra != std::end(kExtras)) {
            parameters.push_back({keyword, std::string(extra->shown), std::string(extra->type)});
            continue;
        }
        std::string name = keyword;
        // Settings are looked up with hyphens, so a_b is read as a-b; the signature keeps the
        // underscore form.
        std::replace(name.begin(), name.end(), '_', '-');
        // repr adds the quotes and escapes, so a setting whose text is 10 is shown as '10'.
        parameters.push_back(
            {keyword, std::string(py::repr(py::str(run::SettingText(initial, name)))), "Value"});
    }
    return parameters;
}

std::string FirstParameter(Purpose purpose, bool typed) {
    return purpose == Purpose::Tone ? (typed ? "counts: ArrayLike, " : "counts, ") : "";
}

std::string Signature(Purpose purpose, const std::string& function, const std::string& result,
                      bool typed) {
    // The bare * makes everything after it keyword-only, and Python accepts it only if at least
    // one keyword follows. The first parameter brings its own comma, giving "tone(counts, *, ...".
    std::string text = function + "(" + FirstParameter(purpose, typed) + "*";
    for (const Parameter& p : Parameters(purpose)) {
        // The typed form writes "= ..." for every default, so `shown` matters only to docstrings:
        // "threads: Optional[int] = ..." against "threads=None".
        text += ", " + p.keyword + (typed ? ": " + p.type + " = ..." : "=" + p.shown);
    }
    return text + ") -> " + result;
}

// The signature over lines of at most 88 characters, later lines indented.
std::string Wrapped(const std::string& signature) {
    constexpr std::size_t kWidth = 88;
    std::string text;
    std::size_t lineStart = 0;
    std::size_t start = 0;
    while (start < signature.size()) {
        std::size_t end = signature.find(", ", start);
        // Each piece keeps its trailing comma and space, which count towards the width; the last
        // piece runs to the end and includes the result type.
        end = end == std::string::npos ? signature.size() : end + 2;
        // With 80 characters on the line, a piece of 8 still fits and one of 9 starts a new line.
        // The second test needs more than the indent to be there already, so a piece too wide for
        // any line is left overlong instead of following a blank one.
        if (text.size() - lineStart + (end - start) > kWidth && text.size() > lineStart + 4) {
            // The last character is the space after a comma, so overwriting it breaks the line
            // without leaving trailing blanks.
            text.back() = '\n';
            lineStart = text.size();
            text += "    ";
        }
        text += signature.substr(start, end - start);
        start = end;
    }
    return text;
}

}  // namespace

std::string DocOf(Purpose purpose, const std::string& function, const std::string& result,
                  const std::string& body) {
    return Wrapped(Signature(purpose, function, result, false)) + "\n\n" + body;
}

std::string StubText() {
    // Two functions share Purpose::Events and so get identical keywords; the names and result
    // types are plain text copied into the stub.
    const std::pair<Purpose, std::pair<std::string, std::string>> functions[] = {
        {Purpose::Counts, {"counts", "NDArray[numpy.uint32]"}},
        {Purpose::Points, {"points", "NDArray[numpy.float64]"}},
        {Purpose::Events, {"maxima", "NDArray[numpy.float64]"}},
        {Purpose::Events, {"crossings", "NDArray[numpy.float64]"}},
        {Purpose::Picture, {"render", "Picture"}},
        {Purpose::Tone, {"tone", "Picture"}},
    };
    // StepFailure's attributes here are the ones RaiseStepFailure sets, so the two must change
    // together.
    std::string text =
        "# The quivvel module's types, for editors and type checkers.\n"
        "import os\n"
        "from typing import Callable, Optional, Sequence, Tuple, Union\n\n"
        "import numpy\n"
        "from numpy.typing import ArrayLike, NDArray\n\n"
        "# A setting as the command line's text or the Python value it stands for.\n"
        "Value = Union[str, int, float, Sequence[Union[str, int, float]], None]\n"
        "# A file name as open() takes it.\n"
        "FilePath = Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]\n\n"
        "class StepFailure(RuntimeError):\n"
        "    step: int\n"
        "    trajectory: int\n"
        "    text: str\n"
        "    partial: Union[NDArray[numpy.uint32], NDArray[numpy.float64], Picture, None]\n\n"
        "class Picture:\n"
        "    @property\n    def width(self) -> int: ...\n"
        "    @property\n    def height(self) -> int: ...\n"
        "    @property\n    def depth(self) -> int: ...\n"
        "    @property\n    def settings(self) -> dict[str, str]: ...\n"
        "    @property\n    def stopped(self) -> Optional[str]: ...\n"
        "    def save(self, path: FilePath) -> None: ...\n"
        "    def _repr_png_(self) -> bytes: ...\n\n";
    for (const auto& [purpose, names] : functions) {
        text += "def " + Signature(purpose, names.first, names.second, true) + ": ...\n";
    }
    // These two take no generated keywords, so their signatures are written out by hand.
    text +=
        "def save(picture_or_settings: Union[Picture, dict[str, Value]], path: FilePath) -> None: "
        "...\n";
    text += "def settings(path: FilePath) -> dict[str, str]: ...\n";
    return text;
}

}  // namespace quivvel
