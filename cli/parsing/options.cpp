/*
 * Reads the command line from left to right into RunOptions. SplitArgument separates an option
 * from a value written into the same argument, MatchOption finds its table entry, and the entry
 * decides whether a value is forbidden, optional, required or repeatable. The OptionReader
 * receives each option in turn and hands over the result at the end. Misuse of the syntax raises
 * UsageError.
 */
#include "cli/parsing/options.h"
#include "rtl/quoted.h"

#include <optional>

#include "cli/parsing/option_matching.h"

namespace cli {

namespace {

// One argument split into the option as written and the value written into it, if any.
struct Argument {
    std::string option;  // "-a", "--count", "--traj"
    std::optional<std::string> inlineValue;
};

// "--count=5" splits into "--count" and "5", and "-j4" into "-j" and "4". "--count=" carries an
// empty value, which differs from none. A lone "-" or "--" is not an option, so "-" can serve as a
// value.
std::optional<Argument> SplitArgument(const std::string& arg) {
    if (arg.starts_with("--") && arg.size() > 2) {
        const std::size_t equals = arg.find('=');
        Argument split{arg.substr(0, equals), std::nullopt};
        if (equals != std::string::npos) {
            split.inlineValue = arg.substr(equals + 1);
        }
        return split;
    }
    if (arg.starts_with("-") && arg.size() > 1 && arg[1] != '-') {
        Argument split{arg.substr(0, 2), std::nullopt};
        if (arg.size() > 2) {
            split.inlineValue = arg.substr(2);
        }
        return split;
    }
    return std::nullopt;
}

[[noreturn]] void Usage(const std::string& message) {
    throw run::UsageError(message, true);
}

}  // namespace

run::RunOptions ParseOptions(const std::vector<std::string>& args,
                             const run::RenderSettings& initial,
                             const run::PictureReader& readPicture) {
    run::OptionReader reader(initial, readPicture);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::optional<Argument> a = SplitArgument(args[i]);
        if (!a) {
            Usage("unexpected argument " + rtl::QuotedValue(args[i]));
        }
        const MatchedOption option = MatchOption(a->option);
        const run::OptionEntry& entry = *option.entry;
        if (entry.optionalValue) {
            // The next argument is never taken as an optional value; without an "=value" the
            // reader gets an empty text.
            reader.Apply(entry, option.spelled, a->inlineValue.value_or(""));
            continue;
        }
        if (entry.valueName.empty()) {
            if (a->inlineValue) {
                Usage("option '" + option.spelled + "' takes no value");
            }
            reader.Apply(entry, option.spelled, {});
            if (reader.Ended()) {
                break;  // --help and --version end the reading
            }
            continue;
        }
        if (!a->inlineValue && i + 1 == args.size()) {
            Usage("option '" + option.spelled + "' needs a value");
        }
        // A required value is taken whatever it looks like, so "-5" works as a separate argument
        // here. Further values are taken only up to the next argument that splits as an option,
        // and "-5" does.
        reader.Apply(entry, option.spelled, a->inlineValue ? *a->inlineValue : args[++i]);
        while (entry.moreValues && i + 1 < args.size() && !SplitArgument(args[i + 1])) {
            reader.Apply(entry, option.spelled, args[++i]);
        }
    }
    // Finish is called on an rvalue, so the reader is used up and must not be touched afterwards.
    return std::move(reader).Finish();
}

}  // namespace cli
