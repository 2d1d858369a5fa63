/*
 * Turns the command line into CliOptions, reading it left to right over the initial settings. Each
 * argument is split into option and value, sorted into flag or value option, and applied at once,
 * so a later option overwrites an earlier one, including settings taken from a picture by --from.
 * Checks that need the output and the size together wait until the loop has ended. Errors leave as
 * UsageError, with SettingError converted on the way.
 */
#include "cli/options.h"

#include <optional>

#include "cli/output.h"
#include "cli/recorded_settings.h"
#include "rtl/exceptions.h"

namespace cli {

namespace {

// One argument split into the option's name and the value written into it, if any.
struct Argument {
    std::string option;  // as written: "-a", "--count"
    std::string name;    // "a", "count"
    std::optional<std::string> inlineValue;
};

// Splits "--count=500" at index 7 into option "--count", name "count" and value "500"; without an
// equals sign the value stays unset. A short option is one letter with the rest as its value, so
// "-a1.5" gives "a" and "1.5". A lone "-", a lone "--" and anything without a dash give nullopt.
std::optional<Argument> SplitArgument(const std::string& arg) {
    if (arg.starts_with("--") && arg.size() > 2) {
        const std::size_t equals = arg.find('=');
        Argument split{arg.substr(0, equals), arg.substr(2, equals - 2), std::nullopt};
        if (equals != std::string::npos) {
            split.inlineValue = arg.substr(equals + 1);
        }
        return split;
    }
    if (arg.starts_with("-") && arg.size() > 1 && arg[1] != '-') {
        Argument split{arg.substr(0, 2), arg.substr(1, 1), std::nullopt};
        if (arg.size() > 2) {
            split.inlineValue = arg.substr(2);
        }
        return split;
    }
    return std::nullopt;
}

// For mistakes in the form of the command line, which pass true; a bad value, file type or size
// passes false.
[[noreturn]] void Usage(const std::string& message) {
    throw UsageError(message, true);
}

// "-a" and "--a" both split to the name "a"; comparing with OptionOf accepts just the proper
// spelling.
bool IsSettingOption(const Argument& a) {
    return IsSettingName(a.name) && OptionOf(a.name) == a.option;
}

bool TakesValue(const Argument& a) {
    return IsSettingOption(a) || a.option == "-o" || a.option == "--output" || a.option == "--from";
}

bool IsFlag(const Argument& a) {
    return a.option == "-h" || a.option == "--help" || a.option == "--version" ||
           a.option == "--keep-partial";
}

void ReadPicture(const std::string& name, const PictureReader& readPicture, CliOptions& options) {
    std::vector<render::PngText> texts;
    try {
        texts = readPicture(name);
    } catch (const rtl::Exception& error) {
        throw UsageError("--from: " + error.Message(), false);
    }
    // Outside the try block, so a SettingError raised here passes on to ParseOptions and is
    // converted there.
    ApplyRecordedSettings(texts, name, options.settings);
}

void ApplyValue(const Argument& a, const std::string& value, const PictureReader& readPicture,
                CliOptions& options) {
    if (a.option == "-o" || a.option == "--output") {
        options.output = value;
    } else if (a.option == "--from") {
        ReadPicture(value, readPicture, options);
    } else {
        ApplySetting(options.settings, a.name, value);
    }
}

void CheckOutput(const CliOptions& options) {
    if (options.output.empty()) {
        Usage("no output file given (-o FILE)");
    }
    const std::optional<OutputKind> kind = OutputKindOf(options.output);
    if (!kind) {
        throw UsageError("-o: '" + options.output +
                             "' is neither a .bmp nor a .png file nor - for standard output",
                         false);
    }
    if (!FitsOutput(*kind, options.settings.size)) {
        throw UsageError("--size: " + SizeText(options.settings.size) +
                             " is too large for a BMP file; write a .png",
                         false);
    }
}

}  // namespace

CliOptions ParseOptions(const std::vector<std::string>& args, const RenderSettings& initial,
                        const PictureReader& readPicture) {
    CliOptions options;
    options.settings = initial;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::optional<Argument> a = SplitArgument(args[i]);
        if (!a) {
            Usage("unexpected argument '" + args[i] + "'");
        }
        if (IsFlag(*a)) {
            if (a->inlineValue) {
                Usage("option '" + a->option + "' takes no value");
            }
            if (a->option == "--keep-partial") {
                options.keepPartial = true;
                continue;
            }
            // Returns before CheckOutput, so help and version need no output file; the arguments
            // after them are not looked at.
            options.action = a->option == "--version" ? Action::Version : Action::Help;
            return options;
        }
        if (!TakesValue(*a)) {
            Usage("unknown option '" + a->option + "'");
        }
        if (!a->inlineValue && i + 1 == args.size()) {
            Usage("option '" + a->option + "' needs a value");
        }
        try {
            // Without an inline value the next argument is taken whatever it starts with, so "-a
            // -1.5" reads as a negative number. The ++i also keeps the loop from parsing it again.
            ApplyValue(*a, a->inlineValue ? *a->inlineValue : args[++i], readPicture, options);
        } catch (const SettingError& error) {
            throw UsageError(error.what(), false);
        }
    }
    // Done last because -o and --size may come in either order.
    CheckOutput(options);
    return options;
}

}  // namespace cli
