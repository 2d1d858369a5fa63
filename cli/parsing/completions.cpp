/*
 * Generates the tab-completion scripts for bash, zsh and fish as text. CompletionScript picks a
 * generator by the shell's name, and each generator walks the shared option table, so an added
 * option reaches all three scripts without a change here. What is offered after an option follows
 * from its entry: fixed choices become a word list, extensions become a file filter, and other
 * values get no suggestions. Small helpers collect spellings, join words and quote text for the
 * shell.
 */
#include "cli/parsing/completions.h"

#include <sstream>
#include <vector>

#include "run/settings/option_table.h"

namespace cli {

namespace {

// Splits at any run of whitespace, so doubled or trailing spaces yield no empty words and an empty
// text yields an empty list.
std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    std::istringstream in{std::string(text)};
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

std::string Joined(const std::vector<std::string>& words, std::string_view separator) {
    std::string joined;
    for (const std::string& word : words) {
        // The separator is left out while the result is still empty, so "-j" and "--jobs" joined
        // with "|" give "-j|--jobs" with nothing at either end.
        joined += (joined.empty() ? "" : std::string(separator)) + word;
    }
    return joined;
}

std::string Choices(const run::OptionEntry& entry) {
    std::vector<std::string> choices(entry.choices.begin(), entry.choices.end());
    return Joined(choices, " ");
}

std::string FirstHelpLine(const run::OptionEntry& entry) {
    // Without a newline, find returns npos and substr takes the whole help text.
    return std::string(entry.help.substr(0, entry.help.find('\n')));
}

// Inside single quotes of a POSIX shell.
std::string SingleQuoted(std::string_view text) {
    // Nothing can be escaped inside single quotes, so a quote in the text closes the string, adds
    // an escaped quote and opens it again: it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// The short spelling comes first, and a form the option lacks is left out, so callers can join the
// result without empty parts.
std::vector<std::string> SpellingsOf(const run::OptionEntry& entry) {
    std::vector<std::string> spellings;
    for (const std::string& spelling : {run::ShortSpelling(entry), run::LongSpelling(entry)}) {
        if (!spelling.empty()) {
            spellings.push_back(spelling);
        }
    }
    return spellings;
}

std::string BashScript() {
    std::vector<std::string> all;
    std::ostringstream cases;
    for (const run::OptionEntry& entry : run::OptionTable()) {
        const std::vector<std::string> spellings = SpellingsOf(entry);
        all.insert(all.end(), spellings.begin(), spellings.end());
        // ParseOptions reads an optional value only from the same argument, as in "--name=value",
        // so the word after such an option is not its value and gets no branch.
        if (entry.valueName.empty() || entry.optionalValue) {
            continue;  // nothing to complete after it
        }
        cases << "        " << Joined(spellings, "|") << ")\n            ";
        if (!entry.choices.empty()) {
            cases << "_quivvel_render_words " << SingleQuoted(Choices(entry)) << "\n";
        } else if (!entry.extensions.empty()) {
            cases << "_quivvel_render_files " << SingleQuoted(entry.extensions) << "\n";
        } else {
            // The ":" does nothing but gives the branch a command. COMPREPLY stays empty, so no
            // option names are offered where a value belongs.
            cases << ":\n";  // a number or text: nothing to offer
        }
        // Without this return, the call after the case would replace the suggestions with the list
        // of options.
        cases << "            return ;;\n";
    }
    // Both shell helpers set IFS to a newline so that names with spaces stay whole, which is why
    // the space-separated lists they receive are first rewritten with newlines. The case tests the
    // word before the cursor; if no branch matches, the last call offers the option names.
    return "# bash completion for quivvel-render, made from its option table.\n"
           "# Bash builtins only, so that it also works sourced on its own.\n"
           "\n"
           "_quivvel_render_words()\n"
           "{\n"
           "    local IFS=$'\\n'\n"
           "    COMPREPLY=($(compgen -W \"${1// /$'\\n'}\" -- \"$cur\"))\n"
           "}\n"
           "\n"
           "# Folders, and files whose names end in one of the extensions, in any case.\n"
           "_quivvel_render_files()\n"
           "{\n"
           "    local IFS=$'\\n' name extension\n"
           "    COMPREPLY=()\n"
           "    for name in $(compgen -f -- \"$cur\"); do\n"
           "        if [[ -d $name ]]; then\n"
           "            COMPREPLY+=(\"$name/\")\n"
           "            continue\n"
           "        fi\n"
           "        for extension in ${1// /$'\\n'}; do\n"
           "            if [[ ${name,,} == *.\"$extension\" ]]; then\n"
           "                COMPREPLY+=(\"$name\")\n"
           "            fi\n"
           "        done\n"
           "    done\n"
           "    compopt -o nospace -o filenames 2>/dev/null\n"
           "}\n"
           "\n"
           "_quivvel_render()\n"
           "{\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
           "    COMPREPLY=()\n"
           "    # --name=value: bash splits the word at \"=\".\n"
           "    if [[ $cur == = ]]; then\n"
           "        cur=\n"
           "    elif [[ $prev == = ]]; then\n"
           "        prev=${COMP_WORDS[COMP_CWORD-2]}\n"
           "    fi\n"
           "    case $prev in\n" +
           cases.str() +
           "    esac\n"
           "    _quivvel_render_words " +
           SingleQuoted(Joined(all, " ")) +
           "\n"
           "}\n"
           "\n"
           "complete -F _quivvel_render quivvel-render\n";
}

// zsh's _arguments: "[" and "]" in a description need a backslash, as does ":" in an action.
std::string ZshDescription(const run::OptionEntry& entry) {
    std::string description;
    for (const char c : FirstHelpLine(entry)) {
        // The backslash is escaped too; otherwise one in the help text would be taken as the start
        // of an escape.
        if (c == '[' || c == ']' || c == '\\') {
            description += '\\';
        }
        description += c;
    }
    return description;
}

// Builds the ":name:action" part of an _arguments entry. A value named FILE with the extensions
// "bmp png" gives :FILE:_files -g "*.(#i)(bmp|png)", where (#i) makes the match ignore case. An
// option without a required value gets no such part.
std::string ZshAction(const run::OptionEntry& entry) {
    if (entry.valueName.empty() || entry.optionalValue) {
        return "";
    }
    std::string action = ":" + std::string(entry.valueName) + ":";
    if (!entry.choices.empty()) {
        return action + "(" + Choices(entry) + ")";
    }
    if (!entry.extensions.empty()) {
        // A group of one alternative confuses _files once other options are given.
        const std::vector<std::string> extensions = Words(entry.extensions);
        const std::string alternatives =
            extensions.size() == 1 ? extensions.front() : "(" + Joined(extensions, "|") + ")";
        return action + "_files -g \"*.(#i)" + alternatives + "\"";
    }
    // An action of one space tells _arguments that a value is required but that there is nothing
    // to suggest.
    return action + " ";
}

std::string ZshScript() {
    std::ostringstream arguments;
    for (const run::OptionEntry& entry : run::OptionTable()) {
        const std::vector<std::string> spellings = SpellingsOf(entry);
        // The leading group, such as "(-j --jobs)", stops zsh from offering either spelling once
        // one of them has been typed.
        const std::string exclusion =
            spellings.size() > 1 ? "(" + Joined(spellings, " ") + ")" : std::string();
        for (const std::string& spelling : spellings) {
            // The "=" after a long spelling lets zsh accept the value either after an equals sign
            // or as the next word.
            const bool takesEquals =
                spelling.starts_with("--") && !entry.valueName.empty() && !entry.optionalValue;
            arguments << "    "
                      << SingleQuoted(exclusion + spelling + (takesEquals ? "=" : "") + "[" +
                                      ZshDescription(entry) + "]" + ZshAction(entry))
                      << " \\\n";
        }
    }
    // Each generated line ends in a backslash, so the closing "&& return 0" still belongs to the
    // same _arguments command.
    return "#compdef quivvel-render\n"
           "# zsh completion for quivvel-render, made from its option table.\n"
           "\n"
           "_arguments -S \\\n" +
           arguments.str() + "    && return 0\n";
}

std::string FishScript() {
    std::ostringstream lines;
    // "-f" turns off file names for the whole command; options that take files bring them back
    // through their own "-a" list below.
    lines << "# fish completion for quivvel-render, made from its option table.\n"
             "complete -c quivvel-render -f\n";
    for (const run::OptionEntry& entry : run::OptionTable()) {
        lines << "complete -c quivvel-render";
        if (const std::string shortSpelling = run::ShortSpelling(entry); !shortSpelling.empty()) {
            // fish wants names without their dashes, so "-j" is cut to "j" here and "--jobs" to
            // "jobs" below.
            lines << " -s " << shortSpelling.substr(1);
        }
        if (const std::string longSpelling = run::LongSpelling(entry); !longSpelling.empty()) {
            lines << " -l " << longSpelling.substr(2);
        }
        if (!entry.choices.empty()) {
            lines << " -x -a " << SingleQuoted(Choices(entry));
        } else if (!entry.extensions.empty()) {
            // Folders, and files with one of the extensions in any case; fish's path helper
            // puts a tab and a description after some names.
            const std::string pattern =
                "(?:\\.(?:" + Joined(Words(entry.extensions), "|") + ")|/)(?:\\t.*)?\\$";
            // For "bmp png" the pattern accepts names ending in .bmp, .png or a folder's slash,
            // with or without a tab and description behind them. "-e" prints the whole entry, not
            // just the matched ending, and the backslash before "$" keeps fish from expanding it
            // inside double quotes.
            lines << " -x -a "
                  << SingleQuoted("(string match -rie -- \"" + pattern +
                                  "\" (__fish_complete_path (commandline -ct)))");
        } else if (!entry.valueName.empty() && !entry.optionalValue) {
            lines << " -x";
        }
        lines << " -d " << SingleQuoted(FirstHelpLine(entry)) << "\n";
    }
    return lines.str();
}

}  // namespace

// Names are compared exactly, so "Bash" yields nothing.
std::optional<std::string> CompletionScript(std::string_view shell) {
    if (shell == "bash") {
        return BashScript();
    }
    if (shell == "zsh") {
        return ZshScript();
    }
    if (shell == "fish") {
        return FishScript();
    }
    return std::nullopt;
}

}  // namespace cli
