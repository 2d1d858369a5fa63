/*
 * Collects a run's options one at a time and then checks them against each other. Apply and Set
 * store a value, remember the option's name and let Taken settle --plane against --view. Checks
 * that depend on several options wait for Finish, because a later option may still replace an
 * earlier value. Finish then takes one of several routes, for a join, a part, an animation or a
 * single picture, and moves the options out, so a reader serves for one run. What the user got
 * wrong leaves as UsageError.
 */
#include "run/option_reader.h"
#include "rtl/quoted.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <set>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <variant>

#include "render/engine/render.h"
#include "render/engine/trajectory_bundle.h"
#include "rtl/exceptions.h"
#include "run/animation_checks.h"
#include "run/memory_budget.h"
#include "run/outputs/output.h"
#include "run/part_checks.h"
#include "run/settings/field_reading.h"
#include "run/settings/look_text.h"
#include "run/settings/option_table.h"
#include "run/settings/recorded_settings.h"

namespace run {

namespace {

// Asks for the pointer to --help; the other refusals thrown in this file pass false.
[[noreturn]] void Usage(const std::string& message) {
    throw UsageError(message, true);
}

// Returns true when the picture recorded its decimal separator.
bool ReadPicture(const std::string& name, const PictureReader& readPicture, RunOptions& options) {
    std::vector<render::PngText> texts;
    try {
        // Only the reading is inside the try. A SettingError from applying the recorded texts goes
        // up to Apply, which turns it into a UsageError.
        texts = readPicture(name);
    } catch (const rtl::Exception& error) {
        throw UsageError("--from: " + error.Message(), false);
    }
    ApplyRecordedSettings(texts, name, options.settings);
    return std::any_of(texts.begin(), texts.end(), [](const render::PngText& text) {
        return text.key == std::string(kKeyPrefix) + "decimal-separator";
    });
}

// A field that the separator a picture recorded cannot read, but the other one can, fails
// because of --from, not because of the field's option.
void CheckRecordedSeparator(const RunOptions& options, const std::string& picture) {
    try {
        // Called only for what it throws; the values it reads are dropped here and the options
        // stay as they are.
        ReadSettings(options.settings);
    } catch (const SettingError& error) {
        // The other separator is tried on a copy. If ',' is in force and fails but '.' reads the
        // settings, the picture is named as the cause; if both fail, the picture is not blamed.
        RenderSettings other = options.settings;
        other.decimalSeparator = other.decimalSeparator == '.' ? ',' : '.';
        // Only a SettingError means that the other separator failed too. An EMathError comes from
        // the arithmetic, so it counts as having been read and falls through to the throw below.
        try {
            ReadSettings(other);
        } catch (const SettingError&) {
            return;  // no separator reads it: the field's own fault, reported when it is read
        } catch (const rtl::EMathError&) {
        }
        throw UsageError("--from " + picture + ": the recorded decimal separator '" +
                             std::string(1, options.settings.decimalSeparator) +
                             "' does not read " + error.what(),
                         false);
    } catch (const rtl::EMathError&) {
        // A pixel scale that overflows fails the render, as it does without --from.
    }
}

// The table entry decides the route: `set` changes the picture's settings, `apply` the run's
// options, and an entry with neither is taken as --from. A new table entry therefore needs one of
// the two, or its value would be opened as a picture. separatorFrom changes only when the picture
// recorded a separator.
void ApplyValue(const OptionEntry& entry, std::string_view spelled, const std::string& value,
                const PictureReader& readPicture, RunOptions& options, std::string& separatorFrom) {
    if (entry.set != nullptr) {
        entry.set(options.settings, MainSpelling(entry), value);
    } else if (entry.apply != nullptr) {
        entry.apply(options, spelled, value);
    } else {
        // --from, the one option that reads a file
        if (ReadPicture(value, readPicture, options)) {
            separatorFrom = value;
        }
    }
}

// What the run writes or makes, as the checks see it: the named files, or what a front end
// makes instead of them.
struct Outputs {
    // Empty when the output's name is of no known picture kind.
    std::optional<OutputKind> picture;
    bool counts = false;
    bool points = false;
};

Outputs OutputsOf(const RunOptions& options, const std::optional<MadeOutputs>& made) {
    // What a front end makes replaces all three answers together, even where the options also name
    // files.
    if (made) {
        return {made->picture, made->counts, made->points};
    }
    return {OutputKindOf(options.output), !options.countsFile.empty(), !options.pointsFile.empty()};
}

// The trajectory's data files and the pictures made of the path.
void CheckExports(const RunOptions& options, const Outputs& outputs, OutputKind kind) {
    if (!options.pointsFile.empty() && !HasExtension(options.pointsFile, ".csv") &&
        !HasExtension(options.pointsFile, ".npy")) {
        throw UsageError("--points: " + rtl::QuotedValue(options.pointsFile) +
                             " is neither a .csv nor a .npy file",
                         false);
    }
    for (const auto& [file, option] : {std::pair{&options.maximaFile, "--maxima"},
                                       std::pair{&options.crossingsFile, "--crossings"}}) {
        if (!file->empty() && !HasExtension(*file, ".csv") && !HasExtension(*file, ".npy")) {
            throw UsageError(std::string(option) + ": " + rtl::QuotedValue(*file) +
                                 " is neither a .csv nor a .npy file",
                             false);
        }
    }
    const bool mesh = kind == OutputKind::Obj || kind == OutputKind::Ply;
    // Asks outputs.points rather than the file's name, so a front end that makes the points as an
    // array may use the option too.
    if (options.pointsWithPixels && !outputs.points) {
        throw UsageError("--points-pixels: no --points file to add them to", false);
    }
    if (options.pointsFromTransientEnd && !outputs.points && !mesh) {
        throw UsageError(
            "--points-from-transient-end: no --points file, .obj or .ply file to take them", false);
    }
    // 1 stands for no thinning, so an explicit --every 1 passes with any output.
    if (options.every != 1 && !mesh) {
        throw UsageError("--every: only an .obj or .ply file (-o) is thinned", false);
    }
    if (kind == OutputKind::Svg && render::CountsPixels(options.settings.type)) {
        throw UsageError("-o: an SVG file holds dots or a line, not a density image; write a .png",
                         false);
    }
}

// What only a density picture has, and its memory.
void CheckDensity(const RunOptions& options, const Outputs& outputs) {
    const RenderSettings& s = options.settings;
    const bool density = render::CountsPixels(s.type);
    if (outputs.counts && !density) {
        throw UsageError("--counts: only a density image (--type density) has counts", false);
    }
    if (!options.countsFile.empty() && !HasExtension(options.countsFile, ".npy")) {
        throw UsageError(
            "--counts: " + rtl::QuotedValue(options.countsFile) + " is not a .npy file", false);
    }
    // An empty outputs.picture compares unequal to Png, so an output of no known kind is refused
    // as well. For a part Finish has set Png beforehand, which lets a density part have 16 bits
    // whatever its own file is called.
    if (s.depth == 16 && (!density || outputs.picture != OutputKind::Png)) {
        throw UsageError(
            "--depth: 16 bits per channel are written only for a PNG of a density image "
            "(--type density -o NAME.png)",
            false);
    }
    if (s.glow.On() && !density) {
        throw UsageError("--glow: only a density image (--type density) glows", false);
    }
    if (s.trajectories > 1 && !density) {
        throw UsageError(
            "--trajectories: several trajectories make a density image only (--type "
            "density)",
            false);
    }
    if (s.trajectories > 1 && outputs.points) {
        throw UsageError("--points: the points of one trajectory only; leave --trajectories at 1",
                         false);
    }
    if (!density) {
        return;
    }
    // Comes last, so that a wrong combination of options is reported before a lack of memory. The
    // separate exception type lets a caller tell the two apart.
    if (const std::string problem = CountersProblem(options); !problem.empty()) {
        throw MemoryLimitError(problem);
    }
}

// --fit chooses the scale and offsets: none of them may be given or swept beside it. A picture
// read by --from may have recorded them; the fit replaces those.
// A picture without a background is written only as a PNG, which has an alpha channel.
void CheckBackground(const RunOptions& options, const Outputs& outputs) {
    // A video or other output without a picture kind leaves the optional empty, which also differs
    // from Png and is refused.
    if (options.settings.noBackground && outputs.picture != OutputKind::Png) {
        throw UsageError(
            "--bg: none (no background) is written only as a PNG (-o NAME.png), not a BMP, "
            "SVG or video",
            false);
    }
}

// Goes by the names of the options given, not by the settings' values: --from adds only its own
// name to the set, so a scale that a picture recorded does not count as given.
void CheckFit(const RunOptions& options, const std::set<std::string_view>& given) {
    if (!options.fitMargin) {
        return;
    }
    for (const std::string_view name : {"scale", "offset-left", "offset-top"}) {
        if (given.contains(name)) {
            throw UsageError(
                "--fit: it chooses --scale, --offset-left and --offset-top itself; "
                "give --fit or --" +
                    std::string(name) + ", not both",
                false);
        }
    }
    // A swept setting is named inside the value of --sweep and so is not in `given`; it needs this
    // search of its own.
    for (const SweepText& sweep : options.animation.sweepTexts) {
        if (sweep.name == "scale" || sweep.name == "offset-left" || sweep.name == "offset-top") {
            throw UsageError(
                "--fit: the frame is fitted once for the whole animation; it "
                "cannot be fitted while --sweep " +
                    sweep.name + " moves it",
                false);
        }
    }
}

void CheckOutput(const RunOptions& options, const Outputs& outputs, bool made) {
    // Tested before the kind, so that a forgotten -o gets the hint to --help instead of a
    // complaint about an empty name. With `made` set no file is needed.
    if (options.output.empty() && !made) {
        Usage("no output file given (-o FILE)");
    }
    const std::optional<OutputKind> kind = outputs.picture;
    if (!kind) {
        throw UsageError("-o: " + rtl::QuotedValue(options.output) +
                             " is not a .bmp, .png, .svg, .obj or .ply file nor - for standard "
                             "output",
                         false);
    }
    CheckExports(options, outputs, *kind);
    if (!FitsOutput(*kind, options.settings.size)) {
        throw UsageError("--size: " + SizeText(options.settings.size) +
                             " is too large for a BMP file; write a .png",
                         false);
    }
}

}  // namespace

// Only the picture's settings come from `initial`; the other run options keep their defaults.
OptionReader::OptionReader(const RenderSettings& initial, PictureReader readPicture)
    : readPicture_(std::move(readPicture)) {
    options_.settings = initial;
}

// Leaves the picture reader empty, so --from cannot be applied to such a reader. given_ is empty
// as well: the checks that go by given names see only options applied afterwards, while those that
// look at values work as usual.
OptionReader::OptionReader(RunOptions made) : options_(std::move(made)) {}

void OptionReader::Apply(const OptionEntry& entry, std::string_view spelled,
                         const std::string& value) {
    // given_ holds views, not copies, so the entry's name must outlive the reader.
    given_.insert(entry.name);
    try {
        ApplyValue(entry, spelled, value, readPicture_, options_, separatorFrom_);
    } catch (const SettingError& error) {
        throw UsageError(error.what(), false);
    }
    // Must follow the storing, because Taken looks at the view now in the settings.
    Taken(entry);
}

void OptionReader::Set(const OptionEntry& entry, std::string_view spelled,
                       const OptionValue& value) {
    // A text takes the same path as on the command line, including --from; the rest of the method
    // is for values that are not texts.
    if (const auto* text = std::get_if<std::string>(&value)) {
        Apply(entry, spelled, *text);
        return;
    }
    if (entry.setValue == nullptr && entry.applyValue == nullptr) {
        // A wrong type from the calling code rather than a wrong setting, hence no UsageError. It
        // is thrown before given_ or the options change.
        throw std::invalid_argument(MainSpelling(entry) + " takes its value only as a text");
    }
    given_.insert(entry.name);
    try {
        if (entry.setValue != nullptr) {
            entry.setValue(options_.settings, MainSpelling(entry), value);
        } else {
            entry.applyValue(options_, spelled, value);
        }
    } catch (const SettingError& error) {
        throw UsageError(error.what(), false);
    }
    Taken(entry);
}

// The two flags record what was given as an option, while settings.view may also come from a
// picture. --from with a recorded view and then --plane drops that view and passes; --view and
// then --plane is refused even though the view was just reset, because viewGiven_ is still true.
void OptionReader::Taken(const OptionEntry& entry) {
    if (entry.name == "plane") {
        planeGiven_ = true;
        options_.settings.view.reset();  // one a picture recorded
    } else if (entry.name == "view") {
        // Follows the stored value rather than the mere use of the option: a --view that leaves no
        // view stored clears the flag, and --plane may then stand beside it.
        viewGiven_ = options_.settings.view.has_value();
    }
    if (planeGiven_ && viewGiven_) {
        throw UsageError("--view: a view replaces the plane; give --view or --plane, not both",
                         false);
    }
}

RunOptions OptionReader::Finish() && {
    // Once --help or --version was taken, the options go back unchecked, so a missing -o does not
    // get in the way.
    if (Ended()) {
        return std::move(options_);
    }
    // Stands before the routes divide, so it holds for joins, parts and animations too.
    CheckFit(options_, given_);
    // A plane that no picture or file uses is a mistake; one a picture recorded is not.
    if (given_.contains("section") && options_.settings.section &&
        options_.settings.type != render::DrawType::Section && options_.crossingsFile.empty()) {
        throw UsageError("--section: only a section (--type section) or --crossings uses the plane",
                         false);
    }
    Outputs outputs = OutputsOf(options_, made_);
    if (!options_.joinParts.empty()) {
        // The rest is checked once the parts' settings are read (run/join_run.h).
        CheckJoin(options_, given_);
        // The density and background checks below are not reached for a join, since they would
        // judge settings that the parts are still to supply.
        CheckOutput(options_, outputs, made_.has_value());
        // Hands on the names of the given options that affect only the colours, so that a join can
        // put them in place of the recorded ones. They come in the set's sorted order, not the
        // order given.
        for (const std::string_view name : given_) {
            if (ColoursOnly(name)) {
                options_.joinSettings.emplace_back(name);
            }
        }
        return std::move(options_);
    }
    if (options_.part) {
        // CheckOutput is not called on this route, so its demands on -o do not apply to a part.
        // CheckAnimation is called for its refusals and its result is ignored.
        CheckPart(options_, made_.has_value());
        CheckAnimation(options_, planeGiven_);
        // The picture the parts make when they are joined: a PNG may have 16 bits.
        outputs.picture = OutputKind::Png;
        // Passing Png means no mesh is being written: --every other than 1 is refused, and
        // --points-from-transient-end needs a points output.
        CheckExports(options_, outputs, OutputKind::Png);
    } else if (!CheckAnimation(options_, planeGiven_)) {
        // A true result from CheckAnimation skips CheckOutput, and with it CheckExports.
        CheckOutput(options_, outputs, made_.has_value());
    }
    CheckDensity(options_, outputs);
    CheckBackground(options_, outputs);
    // Only a separator that came from a picture needs this trial reading; it runs last, on the
    // settings as all the options left them.
    if (!separatorFrom_.empty()) {
        CheckRecordedSeparator(options_, separatorFrom_);
    }
    return std::move(options_);
}

RunOptions CheckedOptions(RunOptions made) {
    // The temporary reader satisfies Finish's call on an rvalue. No option was applied, so
    // planeGiven_ is false and no name counts as given.
    return OptionReader(std::move(made)).Finish();
}

}  // namespace run
