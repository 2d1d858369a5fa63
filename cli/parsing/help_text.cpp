/*
 * Composes the texts for --help, --version and the hint under a usage error. HelpText goes through
 * the option groups in a fixed order and, for each, picks the matching entries out of the option
 * table between a heading and an optional closing note. Spellings builds an entry's left column
 * and OptionHelp sets the description beside or below it. Defaults and the decimal separator come
 * from the settings passed in, so the text shows the values the caller holds.
 */
#include "cli/parsing/help_text.h"

#include "run/run_environment.h"
#include "run/settings/option_table.h"

namespace cli {

namespace {

// The option's spellings and value fill this many columns before its help.
constexpr std::size_t kHelpColumn = 23;

// Typical results are "  -j, --jobs N", "  --count N" and "  --fit[=MARGIN]". The brackets attach
// directly to the name because an optional value has to be written into the same argument.
std::string Spellings(const run::OptionEntry& entry) {
    const std::string longSpelling = run::LongSpelling(entry);
    const std::string shortSpelling = run::ShortSpelling(entry);
    std::string spellings = "  " + shortSpelling;
    if (!longSpelling.empty()) {
        spellings += (shortSpelling.empty() ? "" : ", ") + longSpelling;
    }
    if (entry.optionalValue) {
        spellings += "[=" + std::string(entry.valueName) + "]";
    } else if (!entry.valueName.empty()) {
        spellings += " " + std::string(entry.valueName);
    }
    return spellings;
}

std::string OptionHelp(const run::OptionEntry& entry, const run::RenderSettings& initial) {
    std::string help = Spellings(entry);
    // At least one space must separate the two columns. A left part of 22 characters still fits
    // with one space after it; at 23 the help moves to the next line, indented to the same column.
    if (help.size() + 1 > kHelpColumn) {
        help += "\n";
        help.append(kHelpColumn, ' ');
    } else {
        help.append(kHelpColumn - help.size(), ' ');
    }
    // Line breaks in the table's help text are kept, and each is followed by the indent, so the
    // table holds plain lines without padding of their own.
    for (const char c : entry.help) {
        help += c;
        if (c == '\n') {
            help.append(kHelpColumn, ' ');
        }
    }
    // The entry formats its own value from the given settings, so a changed default shows up here
    // without an edit to the help text.
    if (entry.showDefault) {
        help += " (default " + entry.text(initial) + ")";
    }
    return help + "\n";
}

// The returned views point at string literals and so stay valid. A group without a case gets an
// empty heading, not an error.
std::string_view Heading(run::OptionGroup group) {
    switch (group) {
        case run::OptionGroup::Settings:
            return "Settings, read as the main window reads its fields (defaults as it starts):\n";
        case run::OptionGroup::Look:
            return "Viewpoint and density pictures (numbers with '.' as the decimal point):\n";
        case run::OptionGroup::Animation:
            return "Animation:\n";
        case run::OptionGroup::Parts:
            return "A density picture split over machines:\n";
        case run::OptionGroup::Output:
            return "Output:\n";
    }
    return {};
}

std::string_view Closing(run::OptionGroup group) {
    if (group == run::OptionGroup::Animation) {
        return "Ctrl+C keeps the frames already written, each complete; a video is written\n"
               "whole or not at all.\n";
    }
    return {};
}

}  // namespace

std::string HelpText(const run::RenderSettings& s) {
    const std::string program(run::kProgramName);
    std::string help =
        "Usage: " + program + " [OPTION]... -o FILE\n" +
        "Renders the Lorenz attractor exactly as the Quivvel program does, without a\n"
        "display, and writes it to FILE: a picture (.bmp, .png, .svg), the path (.obj,\n"
        ".ply), a video, or - for a BMP on standard output.\n";
    // This list decides which groups are printed and in what order. A new OptionGroup must be
    // added here, or its options would be missing from the help. Within a group, the table's order
    // holds.
    for (const run::OptionGroup group :
         {run::OptionGroup::Settings, run::OptionGroup::Look, run::OptionGroup::Animation,
          run::OptionGroup::Parts, run::OptionGroup::Output}) {
        help += "\n" + std::string(Heading(group));
        for (const run::OptionEntry& entry : run::OptionTable()) {
            if (entry.group == group) {
                help += OptionHelp(entry, s);
            }
        }
        help += Closing(group);
    }
    // With a comma as the separator the sentence reads "locale (',' here)". QUIVVEL_BUG_ADDRESS
    // must be a string literal, since it is joined to its neighbours by the compiler.
    return help +
           "\n"
           "The seven numbers of the main window's fields use the decimal separator of your\n"
           "locale ('" +
           std::string(1, s.decimalSeparator) +
           "' here). A later option replaces an earlier one. A long option may be\n"
           "shortened to any part that starts no other one (--traj for --trajectories).\n"
           "A progress bar appears on a terminal when a render takes more than a second.\n"
           "\n"
           "Exit status: 0 written; 1 a step or the write failed; 2 a bad command line or\n"
           "value; 130 interrupted (nothing written).\n"
           "\n"
           "Report bugs to: " QUIVVEL_BUG_ADDRESS "\n";
}

std::string VersionText() {
    return std::string(run::kProgramName) + " (Quivvel) " + std::string(run::ProgramVersion()) +
           "\n"
           "Copyright (c) 2026 The Quivvel developers\n"
           "License GPL-3.0-or-later <https://gnu.org/licenses/gpl.html>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

// Ends with a newline, as the other two texts do, so it can be printed as it stands.
std::string UsageHint() {
    return "Try '" + std::string(run::kProgramName) + " --help' for more information.\n";
}

}  // namespace cli
