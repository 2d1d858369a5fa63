// Every option of quivvel-render, described once. The parser, --help, the settings a picture
// records, --from, sweeps, the shell completions and the other front ends all read this table;
// a new option is one entry here plus the code that uses its value.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "gfx/colour.h"
#include "run/settings/run_options.h"
#include "run/settings/value_kind.h"

namespace run {

// The paragraphs of --help, in the order they are printed.
enum class OptionGroup { Settings, Look, Animation, Parts, Output };

// The two ways an option changes what a run does: a setting of the picture, or anything else
// the run is asked for. `spelled` is the option as the message should name it.
using SettingSetter = void (*)(RenderSettings& settings, std::string_view spelled,
                               const std::string& value);
using RunSetter = void (*)(RunOptions& options, std::string_view spelled, const std::string& value);
using SettingReader = std::string (*)(const RenderSettings& settings);

// A value given as what it stands for rather than as the command line's text (the Python
// module's keywords): a whole number, a number, a colour, or the numbers of a size or a view.
// A text is read as the command line reads it.
using OptionNumber = std::variant<std::int64_t, double>;
using OptionValue =
    std::variant<std::string, std::int64_t, double, gfx::Colour, std::vector<OptionNumber>>;
using SettingValueSetter = void (*)(RenderSettings& settings, std::string_view spelled,
                                    const OptionValue& value);
using RunValueSetter = void (*)(RunOptions& options, std::string_view spelled,
                                const OptionValue& value);

struct OptionEntry {
    std::string_view name;       // "count"; a one-letter name is the short option "-a" alone
    char shortName = 0;          // another spelling besides "--name": 'o' for -o, 0 for none
    std::string_view valueName;  // "N", "FILE"; empty for a flag
    // The value only ever comes after "=" and may be left out: "--fit" or "--fit=0.1". The
    // setter then gets an empty text.
    bool optionalValue = false;
    // The plain arguments after the value are further values: "--join A B C".
    bool moreValues = false;
    // Taken only when written in full, never as a prefix: an option newer than the prefixes
    // that scripts already give for the others ("--jo" for --jobs, not --join).
    bool spelledWhole = false;
    ValueKind kind = ValueKind::None;
    OptionGroup group = OptionGroup::Settings;
    // The help's first line; further lines after "\n" are indented under it.
    std::string_view help;
    // The option's paragraph of the manual page, in roff, after the heading made from its
    // spellings; "@DEFAULT@" stands for the default's text.
    std::string_view manual;
    // A picture setting: how its value is stored and shown. Recorded in a picture as
    // kKeyPrefix + name, in the table's order, when `recorded`.
    SettingSetter set = nullptr;
    SettingReader text = nullptr;
    bool recorded = false;
    // Recorded only where it differs from its default: a setting newer than the pictures
    // already made, so that those keep their bytes when they are drawn again.
    bool recordedWhenSet = false;
    bool showDefault = false;  // --help adds "(default X)" from `text` of the initial settings
    // Anything else the run is asked for.
    RunSetter apply = nullptr;
    // The same for a value that is not a text, checked as its text would be; nullptr for an
    // option that only takes texts (--from, --fit, the animation's).
    SettingValueSetter setValue = nullptr;
    RunValueSetter applyValue = nullptr;
    // Whether --sweep moves it (by its kind, see sweep.h); the names a sweep uses when they are
    // not `name` (the view's angles).
    bool sweep = false;
    std::span<const std::string_view> sweepNames;
    // What the shells complete: fixed values, or files with these extensions ("png bmp").
    std::span<const std::string_view> choices;
    std::string_view extensions;
};

std::span<const OptionEntry> OptionTable();

// The entry of that name ("count", "a", "output"); nullptr for none.
const OptionEntry* FindOption(std::string_view name);

// An option's spellings: "--output" and "-o"; a one-letter name has only the short one, "-a".
std::string LongSpelling(const OptionEntry& entry);   // empty for a one-letter name
std::string ShortSpelling(const OptionEntry& entry);  // empty without a short one
// The spelling messages name it by: the long one if it has one.
std::string MainSpelling(const OptionEntry& entry);

}  // namespace run
