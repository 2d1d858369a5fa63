/*
 * Produces the options section of the manual page as roff source. ManualOptions walks the groups
 * in a fixed order and writes a heading and then one tagged paragraph per matching table entry;
 * ManualWithOptions puts that section in place of a marker line in a given page. Names, values and
 * defaults pass through Roff for escaping, while each entry's manual text is inserted as roff
 * already.
 */
#include "cli/parsing/manual_text.h"

#include "run/settings/option_table.h"

namespace cli {

namespace {

// A name or value as roff sets it: a hyphen is a minus sign only when escaped.
std::string Roff(std::string_view text) {
    // "--keep-partial" becomes "\-\-keep\-partial". Only hyphens are changed; a backslash or other
    // roff character in the text passes through as it is.
    std::string escaped;
    for (const char c : text) {
        escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    }
    return escaped;
}

// ".BI \-\-count " N"", ".BI \-j " N\fR, " \-\-jobs " N"", ".B \-\-keep\-partial",
// ".BR \-\-fit [ =\fIMARGIN\fR ]".
std::string Heading(const run::OptionEntry& entry) {
    const std::string shortSpelling = Roff(run::ShortSpelling(entry));
    const std::string longSpelling = Roff(run::LongSpelling(entry));
    if (entry.optionalValue) {
        // .BR joins its arguments without spaces while alternating bold and roman, so this prints
        // as --fit[=MARGIN]. The short spelling is not shown in this form.
        return ".BR " + longSpelling + " [ =\\fI" + Roff(entry.valueName) + "\\fR ]";
    }
    if (entry.valueName.empty()) {
        if (!shortSpelling.empty() && !longSpelling.empty()) {
            return ".BR " + shortSpelling + " \", \" " + longSpelling;
        }
        return ".B " + (longSpelling.empty() ? shortSpelling : longSpelling);
    }
    // The space lies inside the quotes because .BI sets its arguments without a gap; unquoted, it
    // would vanish and the name and value would run together.
    const std::string value = " \" " + Roff(entry.valueName) + "\"";
    if (!shortSpelling.empty() && !longSpelling.empty()) {
        // .BI sets every second argument in italics, so \fR ends them before the comma, which
        // would otherwise be slanted along with the value.
        return ".BI " + shortSpelling + " \" " + Roff(entry.valueName) + "\\fR, \" " +
               longSpelling + value;
    }
    return ".BI " + (longSpelling.empty() ? shortSpelling : longSpelling) + value;
}

std::string Paragraph(const run::OptionEntry& entry, const run::RenderSettings& initial) {
    std::string text(entry.manual);
    const std::string marker = "@DEFAULT@";
    // Each search starts again from the beginning, so a default must not itself contain the
    // marker, or the loop would not end.
    for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker)) {
        text.replace(at, marker.size(), Roff(entry.text(initial)));
    }
    return ".TP\n" + Heading(entry) + "\n" + text + "\n";
}

std::string GroupHeading(run::OptionGroup group) {
    switch (group) {
        case run::OptionGroup::Settings:
            return ".SS Settings\n";
        case run::OptionGroup::Look:
            return ".SS Viewpoint and density pictures\n"
                   "These options are\n"
                   ".BR quivvel-render 's\n"
                   "own; their numbers always use\n"
                   ".RB \\(dq . \\(dq\n"
                   "as the decimal point, whatever the locale.\n";
        case run::OptionGroup::Animation:
            return ".SS Animation\nSee\n.BR ANIMATIONS .\n";
        case run::OptionGroup::Parts:
            return ".SS A density picture split over machines\n";
        case run::OptionGroup::Output:
            // Output shares the final return, which also serves a group without a case of its own.
            break;
    }
    return ".SS Output\n";
}

}  // namespace

std::string ManualOptions(const run::RenderSettings& initial) {
    std::string section;
    for (const run::OptionGroup group :
         {run::OptionGroup::Settings, run::OptionGroup::Look, run::OptionGroup::Animation,
          run::OptionGroup::Parts, run::OptionGroup::Output}) {
        section += GroupHeading(group);
        for (const run::OptionEntry& entry : run::OptionTable()) {
            if (entry.group == group) {
                section += Paragraph(entry, initial);
            }
        }
    }
    return section;
}

std::string ManualWithOptions(const std::string& page, const run::RenderSettings& initial) {
    // The newline belongs to the search text, so the marker's line disappears whole. A marker at
    // the very end of the page without a newline is not found, and with several markers just the
    // first is replaced.
    const std::string marker = std::string(kManualOptionsMarker) + "\n";
    const std::size_t at = page.find(marker);
    if (at == std::string::npos) {
        return {};
    }
    return page.substr(0, at) + ManualOptions(initial) + page.substr(at + marker.size());
}

}  // namespace cli
