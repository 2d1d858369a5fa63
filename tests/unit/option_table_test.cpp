// The option table against everything made from it or written beside it: the parser accepts
// every spelling and prefix it lists, --help shows each within 80 columns, and the manual page
// and the guide to quivvel-render (docs/rendering.md) name every option.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/parsing/help_text.h"
#include "cli/parsing/manual_text.h"
#include "cli/parsing/option_matching.h"
#include "cli/parsing/options.h"
#include "rtl/conversions.h"
#include "run/settings/option_table.h"

namespace {

using run::OptionEntry;

// A file that cannot be opened is reported here and gives an empty text. The check is an EXPECT
// because an ASSERT returns without a value, which a function returning a string cannot do.
std::string FileText(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The long spelling comes first, then the short one. An option may lack either, and the empty text
// is left out because a search for it would succeed anywhere.
std::vector<std::string> Spellings(const OptionEntry& entry) {
    std::vector<std::string> spellings;
    for (const std::string& spelling : {run::LongSpelling(entry), run::ShortSpelling(entry)}) {
        if (!spelling.empty()) {
            spellings.push_back(spelling);
        }
    }
    return spellings;
}

std::string HelpText() {
    // Set before the settings are turned into text, so that defaults with a fraction are written
    // with a point whatever separator was in force before.
    rtl::SetDecimalSeparator('.');
    return cli::HelpText(run::InitialSettings());
}

TEST(OptionTable, TheParserTakesEverySpellingTheTableLists) {
    for (const OptionEntry& entry : run::OptionTable()) {
        for (const std::string& spelling : Spellings(entry)) {
            const cli::MatchedOption matched = cli::MatchOption(spelling);
            // Compares addresses, not contents: the matcher has to point into the very table that
            // OptionTable() returns, so the table must be one lasting object and not a copy made
            // for each call.
            EXPECT_EQ(matched.entry, &entry) << spelling;
            EXPECT_EQ(matched.spelled, spelling);
        }
    }
}

TEST(OptionTable, HelpListsEveryOptionWithinEightyColumns) {
    const std::string help = HelpText();
    for (const OptionEntry& entry : run::OptionTable()) {
        // The character after the spelling is part of each search, so the line of --counts does
        // not pass for --count. The form with a comma in front finds a spelling that follows
        // another one on the same line.
        for (const std::string& spelling : Spellings(entry)) {
            // As --help writes an option: at the start of its line, after two blanks.
            const bool listed = help.find("\n  " + spelling + " ") != std::string::npos ||
                                help.find("\n  " + spelling + ",") != std::string::npos ||
                                help.find(", " + spelling + " ") != std::string::npos ||
                                help.find("\n  " + spelling + "\n") != std::string::npos ||
                                help.find("\n  " + spelling + "[=") != std::string::npos;
            EXPECT_TRUE(listed) << spelling << " is not in --help";
        }
    }
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        // The size is in bytes, which equals columns as long as the help is plain ASCII.
        EXPECT_LE(line.size(), 80u) << line;
    }
    EXPECT_NE(help.find("\nReport bugs to: "), std::string::npos);
    EXPECT_TRUE(help.ends_with(">\n") || help.find('@') != std::string::npos);
}

TEST(OptionTable, HelpShowsEachDefaultAsTheSettingsWriteIt) {
    const std::string help = HelpText();
    for (const auto& [option, shown] :
         std::vector<std::pair<std::string, std::string>>{{"--count N", "(default 10000)"},
                                                          {"--trajectories K", "(default 1)"},
                                                          {"--tone CURVE", "(default log)"},
                                                          {"--size WxH", "(default 640x480)"}}) {
        // The two blanks and the value's name lead to the option's own entry rather than to a
        // mention of it in running text.
        const std::size_t at = help.find("  " + option);
        ASSERT_NE(at, std::string::npos) << option;
        // The entry ends where the next line with two blanks and a dash begins. For the last entry
        // nothing is found, and substr then takes the rest of the help, so a default on a
        // continuation line still counts.
        const std::size_t end = help.find("\n  -", at + 1);
        EXPECT_NE(help.substr(at, end - at).find(shown), std::string::npos) << option;
    }
}

// groff writes "-" in an option as "\-".
std::string ManualSpelling(const std::string& spelling) {
    // For example, --max-memory becomes \-\-max\-memory.
    std::string escaped;
    for (const char c : spelling) {
        escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    }
    return escaped;
}

// Whether a bold line of the manual page (.B, .BI, .BR) names the option, as a whole word.
bool ManualNames(const std::string& manual, const std::string& spelling) {
    const std::string escaped = ManualSpelling(spelling);
    std::istringstream lines(manual);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with(".B")) {
            continue;
        }
        // The search goes on one character after a rejected match, so a longer option earlier in
        // the line does not hide the one wanted.
        for (std::size_t at = line.find(escaped); at != std::string::npos;
             at = line.find(escaped, at + 1)) {
            const std::size_t end = at + escaped.size();
            // A match followed by a letter, a digit or another escaped dash is part of a longer
            // name: \-\-count inside \-\-counts, or \-\-points inside \-\-points\-pixels. The end
            // of the line also ends a word.
            const bool wordEnds =
                end == line.size() || (line.compare(end, 2, "\\-") != 0 &&
                                       !std::isalnum(static_cast<unsigned char>(line[end])));
            if (wordEnds) {
                return true;
            }
        }
    }
    return false;
}

// The page's template types no option: the table writes its OPTIONS section, every option
// with a paragraph of its own and every setting's default as the settings write it.
TEST(OptionTable, TheManualPageNamesEveryOptionFromTheTable) {
    const std::string page = FileText(QUIVVEL_SOURCE_DIR "/dist/man/quivvel-render.1.in");
    const std::string options = page.substr(page.find(".SH OPTIONS"));
    // The search for the next heading starts at 1, past the section's own beginning. Without a
    // further heading the section runs to the end of the page.
    const std::string typed = options.substr(0, options.find("\n.SH ", 1));
    rtl::SetDecimalSeparator('.');
    const run::RenderSettings initial = run::InitialSettings();
    const std::string manual = cli::ManualWithOptions(page, initial);
    ASSERT_FALSE(manual.empty()) << "the template has no line for the options";
    EXPECT_EQ(manual.find("@DEFAULT@"), std::string::npos);
    for (const OptionEntry& entry : run::OptionTable()) {
        EXPECT_FALSE(entry.manual.empty()) << entry.name << " has no paragraph";
        for (const std::string& spelling : Spellings(entry)) {
            // The same search must fail on the template's section and succeed on the finished
            // page, so an option typed by hand beside the table's paragraph is found out.
            EXPECT_FALSE(ManualNames(typed, spelling)) << spelling << " is typed in the template";
            EXPECT_TRUE(ManualNames(manual, spelling)) << spelling << " is not in the manual page";
        }
    }
    for (const char* shown :
         {"(default 10)", "(default 2.66666666666667, that is 8/3", "(default #FFFFFF, white)",
          "(default 640x480)", "Above 0 (default 0.6)"}) {
        EXPECT_NE(manual.find(shown), std::string::npos) << shown;
    }
    // A template with the heading but without the line that the options replace gives an empty
    // text, the result that the assertion above rules out for the real page.
    EXPECT_TRUE(cli::ManualWithOptions(".TH X 1\n.SH OPTIONS\n", initial).empty());
}

TEST(OptionTable, TheRenderingGuideNamesEveryOption) {
    const std::string guide = FileText(QUIVVEL_SOURCE_DIR "/docs/rendering.md");
    for (const OptionEntry& entry : run::OptionTable()) {
        const std::string spelling = run::MainSpelling(entry);
        // The backtick asks for a code span that begins with the option; what follows, such as a
        // value's name, is left open.
        EXPECT_NE(guide.find("`" + spelling), std::string::npos)
            << spelling << " is not in docs/rendering.md";
    }
}

TEST(OptionTable, RecordedSettingsAreSettingsAndSweepsAreRecorded) {
    for (const OptionEntry& entry : run::OptionTable()) {
        // The table's own rules: an entry is recorded exactly when it has set, and set and text
        // come together, so what can be written can also be read back. An entry has set or apply
        // but not both, a sweep needs a recorded setting, and a value's name is missing exactly
        // when the option takes no value.
        EXPECT_EQ(entry.recorded, entry.set != nullptr) << entry.name;
        EXPECT_EQ(entry.set != nullptr, entry.text != nullptr) << entry.name;
        EXPECT_TRUE(entry.set == nullptr || entry.apply == nullptr) << entry.name;
        if (entry.sweep) {
            EXPECT_TRUE(entry.recorded) << entry.name;
        }
        EXPECT_EQ(entry.valueName.empty(), entry.kind == run::ValueKind::None) << entry.name;
    }
}

TEST(OptionMatching, PrefixesOfLongOptionsAndExactNamesFirst) {
    struct Case {
        std::string written;
        std::string spelled;
    };
    for (const Case& c : std::vector<Case>{
             {"--traj", "--trajectories"},
             {"--count", "--count"},    // exact, though --counts starts with it
             {"--points", "--points"},  // exact, though --points-pixels starts with it
             {"--counts", "--counts"},
             {"--vers", "--version"},
             {"--out", "--output"},
             {"-j", "-j"},
             {"-a", "-a"}}) {
        EXPECT_EQ(cli::MatchOption(c.written).spelled, c.spelled) << c.written;
    }
}

TEST(OptionMatching, APrefixWorksWithItsValueInEitherForm) {
    rtl::SetDecimalSeparator('.');
    // The last argument supplies the texts of a picture; here it returns none, so parsing needs no
    // file.
    const auto parse = [](const std::vector<std::string>& args) {
        return cli::ParseOptions(args, run::InitialSettings(),
                                 [](const std::string&) { return std::vector<render::PngText>{}; });
    };
    const run::RunOptions joined =
        parse({"--ty=density", "--traj=8", "--out", "x.png", "--exp", "2"});
    EXPECT_EQ(joined.settings.trajectories, 8);
    EXPECT_EQ(joined.settings.type, render::DrawType::Density);
    EXPECT_EQ(joined.output, "x.png");
    EXPECT_EQ(joined.settings.exposure, 2.0);
    // A value refused after a prefix names the option in full.
    try {
        // The output is given too, so that the number of threads is the one thing to refuse.
        parse({"--jo", "0", "-o", "x.png"});
        ADD_FAILURE() << "--jo 0 was taken";
    } catch (const run::UsageError& error) {
        EXPECT_EQ(std::string(error.what()), "--jobs: '0' is not a number of threads (1 to 4096)");
    }
}

TEST(OptionMatching, EditDistanceCountsInsertionsDeletionsSubstitutionsAndSwaps) {
    struct Case {
        std::string a;
        std::string b;
        std::size_t distance;
    };
    // A swap of neighbours costs 1, not two substitutions: "cuont" to "count". "kitten" to
    // "sitting" takes 3: k to s, e to i, and a g added. Each pair is tried both ways round, as the
    // distance must not depend on the order.
    for (const Case& c : std::vector<Case>{{"", "", 0},
                                           {"count", "count", 0},
                                           {"cout", "count", 1},
                                           {"counts", "count", 1},
                                           {"cuont", "count", 1},
                                           {"plane", "place", 1},
                                           {"", "abc", 3},
                                           {"kitten", "sitting", 3}}) {
        EXPECT_EQ(cli::EditDistance(c.a, c.b), c.distance) << c.a << " " << c.b;
        EXPECT_EQ(cli::EditDistance(c.b, c.a), c.distance) << c.b << " " << c.a;
    }
}

}  // namespace
