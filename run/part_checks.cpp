/*
 * Refuses combinations of options that make no sense for a part of a picture or for joining parts,
 * before the work is done. Each check throws a UsageError through Refuse at the first problem it
 * meets, so the order of the tests decides which message the user sees. CheckPart goes by the
 * values of the options, while CheckJoin also needs the names that were given, since it admits
 * only those on two fixed lists.
 */
#include "run/part_checks.h"

#include <algorithm>
#include <array>

#include "rtl/exceptions.h"
#include "rtl/quoted.h"
#include "run/option_reader.h"
#include "run/outputs/output.h"
#include "run/outputs/part_file.h"
#include "run/outputs/video.h"
#include "run/picture_parts.h"
#include "run/settings/field_reading.h"
#include "run/settings/value_text.h"

namespace run {

namespace {

[[noreturn]] void Refuse(const std::string& message) {
    throw UsageError(message, false);
}

// What a join may be given besides the colouring settings: its parts and where the picture
// goes, and how the run goes.
constexpr std::array<std::string_view, 6> kJoinRunOptions{"join",         "output",     "counts",
                                                          "keep-partial", "max-memory", "jobs"};

// Names are without their leading dashes. The last message in CheckJoin spells out the same list
// and has to change with it.
constexpr std::array<std::string_view, 8> kColouring{"tone", "gamma", "exposure", "gradient",
                                                     "fg",   "bg",    "glow",     "depth"};

}  // namespace

bool ColoursOnly(std::string_view name) {
    return std::find(kColouring.begin(), kColouring.end(), name) != kColouring.end();
}

// options.part must be set, as it is read unchecked further down. With `made` true the tests of
// the output name and of the .npz size are skipped; the others still apply.
void CheckPart(const RunOptions& options, bool made) {
    if (options.animation.frames > 0) {
        Refuse("--part: an animation is split by its frames; use --frame-range A:B");
    }
    if (options.settings.type != render::DrawType::Density) {
        Refuse(
            "--part: only a density picture (--type density) is split; dots, a line, a map and a "
            "section are drawn whole");
    }
    if (!options.maximaFile.empty() || !options.crossingsFile.empty()) {
        // When both files are asked for, the message names --maxima.
        Refuse(std::string(options.maximaFile.empty() ? "--crossings" : "--maxima") +
               ": a part counts trajectories; the maxima and crossings are written by a whole run");
    }
    if (!options.countsFile.empty()) {
        Refuse("--counts: a part writes its counts into its .npz; give --counts to --join");
    }
    if (!options.pointsFile.empty()) {
        Refuse(
            "--points: a part counts trajectories; the points are those of one whole "
            "trajectory");
    }
    if (!made && !HasExtension(options.output, ".npz")) {
        Refuse("-o: " + rtl::QuotedValue(options.output) +
               " is not a .npz file; --part writes its counts to -o NAME.npz for --join");
    }
    const ImageSize size = options.settings.size;
    if (!made && !PartFileFits(size.width, size.height)) {
        Refuse("--size: the counts of a " + SizeText(size) +
               " picture do not fit an .npz file of at most 4 GiB");
    }
    try {
        // PartProblem answers with an empty text when it has no objection. It needs the settings
        // converted to values, and that conversion may itself throw.
        if (const std::string problem = PartProblem(*options.part, ReadSettings(options.settings));
            !problem.empty()) {
            Refuse(problem);
        }
    } catch (const SettingError&) {
        // a field that does not convert: the run says so when it reads it
    } catch (const rtl::EMathError&) {
    }
}

void CheckJoin(const RunOptions& options, const std::set<std::string_view>& given) {
    // An empty name among the parts is caught here, where the message can still point to --join.
    for (const std::string& name : options.joinParts) {
        if (name.empty()) {
            Refuse("--join: no part given; name every part's .npz file");
        }
    }
    if (options.part) {
        Refuse("--part: a join writes the whole picture; give --part or --join, not both");
    }
    if (VideoFormatOf(options.output)) {
        Refuse("-o: " + rtl::QuotedValue(options.output) +
               " is a video; --join writes one picture (.png, .bmp or -)");
    }
    // An output whose kind is not recognised passes this test; only a known kind made of steps is
    // refused.
    const std::optional<OutputKind> kind = OutputKindOf(options.output);
    if (kind && IsStreamed(*kind)) {
        Refuse("-o: " + rtl::QuotedValue(options.output) +
               " is made of the steps, which a join has not; --join writes a .png, .bmp or -");
    }
    // The set is sorted, so with several unsuitable options the alphabetically first is reported,
    // whatever the order on the command line. "gamma" passes as a colouring option and "jobs" as a
    // run option.
    for (const std::string_view name : given) {
        if (!ColoursOnly(name) && std::find(kJoinRunOptions.begin(), kJoinRunOptions.end(), name) ==
                                      kJoinRunOptions.end()) {
            // The option's main spelling is shown when the table knows the name, and the bare name
            // otherwise.
            const OptionEntry* entry = FindOption(name);
            Refuse((entry != nullptr ? MainSpelling(*entry) : std::string(name)) +
                   ": the parts' counts are made; --join takes only the options that colour "
                   "them (--tone, --gamma, --exposure, --gradient, --fg, --bg, --glow, --depth)");
        }
    }
}

}  // namespace run
