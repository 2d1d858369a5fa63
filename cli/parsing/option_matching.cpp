/*
 * Finds the option table's entry for an option as the user wrote it. MatchOption sends "--" forms
 * to MatchLong, which accepts exact names and unambiguous prefixes, and the rest to MatchShort,
 * which accepts exact spellings alone. When nothing matches, Unknown raises a usage error and may
 * add the nearest spelling, measured with EditDistance. Matches point into the option table
 * instead of copying the entry.
 */
#include "cli/parsing/option_matching.h"

#include <algorithm>
#include <vector>

#include "rtl/quoted.h"
#include "run/option_reader.h"

namespace cli {

namespace {

[[noreturn]] void Usage(const std::string& message) {
    throw run::UsageError(message, true);
}

// The spelling nearest to `written`, if it is near enough to be a slip of the keyboard: at
// most a third of the name's letters wrong, and always one.
std::string Suggestion(std::string_view written) {
    std::string best;
    // The dashes count towards the length: "--cout" has six characters, so up to two edits are
    // allowed, and "--count" is one away.
    std::size_t bestDistance = std::max<std::size_t>(1, written.size() / 3);
    for (const run::OptionEntry& entry : run::OptionTable()) {
        for (const std::string& spelling : {run::LongSpelling(entry), run::ShortSpelling(entry)}) {
            if (spelling.size() < 3) {
                continue;  // "-x" is as near to every short option as to any
            }
            const std::size_t distance = EditDistance(written, spelling);
            // The first candidate may lie exactly at the limit; later ones must be strictly
            // nearer, so on a tie the earlier table entry wins.
            if (distance <= bestDistance && (best.empty() || distance < bestDistance)) {
                best = spelling;
                bestDistance = distance;
            }
        }
    }
    return best;
}

[[noreturn]] void Unknown(std::string_view written) {
    std::string message = "unknown option " + rtl::QuotedValue(written);
    if (written.size() > 2) {
        if (const std::string near = Suggestion(written); !near.empty()) {
            message += "; did you mean '" + near + "'?";
        }
    }
    Usage(message);
}

MatchedOption MatchShort(std::string_view written) {
    for (const run::OptionEntry& entry : run::OptionTable()) {
        if (run::ShortSpelling(entry) == written) {
            return {&entry, std::string(written)};
        }
    }
    Unknown(written);
}

MatchedOption MatchLong(std::string_view written) {
    std::vector<const run::OptionEntry*> candidates;
    for (const run::OptionEntry& entry : run::OptionTable()) {
        const std::string spelling = run::LongSpelling(entry);
        // An exact name wins at once, even if prefix candidates were already collected, so an
        // option whose name begins another option's name can still be written.
        if (spelling == written) {
            return {&entry, spelling};
        }
        // An entry marked spelledWhole is left out of prefix matching and its name must be given
        // in full.
        if (!spelling.empty() && !entry.spelledWhole && spelling.starts_with(written)) {
            candidates.push_back(&entry);
        }
    }
    if (candidates.size() == 1) {
        // The full spelling is returned, not the prefix, so that later messages name the option
        // properly.
        return {candidates.front(), run::LongSpelling(*candidates.front())};
    }
    if (candidates.empty()) {
        Unknown(written);
    }
    std::string message = "option '" + std::string(written) + "' is ambiguous; possibilities:";
    for (const run::OptionEntry* entry : candidates) {
        message += " '" + run::LongSpelling(*entry) + "'";
    }
    Usage(message);
}

}  // namespace

MatchedOption MatchOption(std::string_view written) {
    return written.starts_with("--") ? MatchLong(written) : MatchShort(written);
}

std::size_t EditDistance(std::string_view a, std::string_view b) {
    // Three rows of the usual table suffice: the swap of neighbours looks two rows back.
    std::vector<std::size_t> twoBack(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
    // The row for an empty start of a: reaching the first j characters of b takes j insertions. If
    // a is empty, this row is the answer.
    for (std::size_t j = 0; j <= b.size(); ++j) {
        previous[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
            // Swapped neighbours cost one edit, not two: for "ab" and "ba" the last cell is
            // twoBack[0] + 1 = 1, where substitutions alone would give 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                current[j] = std::min(current[j], twoBack[j - 2] + 1);
            }
        }
        // Rotates the rows: previous becomes twoBack and current becomes previous. The row left in
        // current holds old values, which the next round overwrites from index 0.
        std::swap(twoBack, previous);
        std::swap(previous, current);
    }
    return previous[b.size()];
}

}  // namespace cli
