/*
 * Adds up the pixel counts of part files and writes the one picture they make. RunJoin reads the
 * parts one at a time: the first supplies the settings, the request and the memory check, and then
 * every part goes into a PartSet, which refuses parts of other pictures and duplicates. Once none
 * is missing, TakeResult hands over the sum, ColourCounts turns it into an image and the picture
 * outputs write it.
 */
#include "run/join_run.h"

#include <memory>
#include <new>
#include <optional>

#include "render/look/tone_map.h"
#include "rtl/exceptions.h"
#include "run/memory_budget.h"
#include "run/option_reader.h"
#include "run/outputs/picture_outputs.h"
#include "run/picture_writing.h"
#include "run/settings/field_reading.h"
#include "run/settings/look_text.h"
#include "run/settings/recorded_settings.h"

namespace run {

namespace {

[[noreturn]] void Refuse(const std::string& message) {
    throw UsageError(message, false);
}

std::string PartText(std::int32_t index, std::int32_t parts) {
    return std::to_string(index) + "/" + std::to_string(parts);
}

// The picture's settings, checked as a whole run's options are; the exit status when they
// cannot be.
std::optional<int> CheckWhole(RunOptions& whole, const RunEnvironment& env) {
    try {
        // The options are moved into the check, so after a UsageError `whole` may be hollow; the
        // caller has to return the status without using it.
        whole = CheckedOptions(std::move(whole));
    } catch (const UsageError& error) {
        Complain(env) << error.what() << "\n";
        return kExitUsage;
    }
    return std::nullopt;
}

// Returns the message to print, or an empty string when the join fits the limit.
std::string JoinMemoryProblem(const RunOptions& whole, const render::RenderRequest& request) {
    // The sum, the image and its writing, and one part's file read whole at a time.
    render::RenderRequest one = request;
    // The steps were run when the parts were made, so the estimate is asked for one thread and one
    // trajectory instead of a full counting run.
    one.threads = 1;
    one.trajectories = 1;
    const std::uint64_t need = RunMemory(whole, one) + PartFileBytes(request.width, request.height);
    if (WithinMemoryLimit(whole, need)) {
        return {};
    }
    const auto [needText, limitText] = DistinctByteCounts(need, whole.maxMemory);
    return "--max-memory: joining the parts of a " + SizeText(whole.settings.size) +
           " picture needs " + needText + " for its counts, image and one part read at a time, " +
           "more than the limit of " + limitText + "; raise --max-memory";
}

}  // namespace

// The checks come before the counts are touched, so a refused part adds nothing to the sum.
void PartSet::Add(const std::string& name, const PartFile& part) {
    const PartInfo& info = part.Info();
    if (info.program != ProgramVersion()) {
        Refuse("--join: '" + name + "' was counted by quivvel-render " + info.program +
               ", not by this version (" + std::string(ProgramVersion()) +
               "); count every part with one version");
    }
    // An empty names_ marks that no part has been added. The first part sets the number of slots
    // and the size of the sum, and later parts are compared with it.
    if (names_.empty()) {
        first_ = info;
        firstName_ = name;
        names_.resize(static_cast<std::size_t>(info.parts));
        sum_.counts = render::DensityCounts(info.width, info.height);
    } else if (info.texts != first_.texts || info.parts != first_.parts ||
               info.trajectories != first_.trajectories || info.width != first_.width ||
               info.height != first_.height) {
        Refuse("--join: '" + name + "' is a part of another picture than '" + firstName_ +
               "' (its settings or its number of parts differ)");
    }
    // Part numbers start at 1, so part 3 of 8 uses slot 2. An empty slot means the part has not
    // been given.
    std::string& taken = names_[static_cast<std::size_t>(info.index - 1)];
    if (!taken.empty()) {
        Refuse("--join: '" + name + "' is part " + PartText(info.index, info.parts) +
               (taken == name ? " given twice" : " again, as '" + taken + "' is") +
               "; give every part once");
    }
    taken = name;
    part.AddCountsTo(sum_.counts);
    sum_.stepsRun += static_cast<std::int32_t>(info.stepsRun);
    sum_.stepsDrawn += static_cast<std::int32_t>(info.stepsDrawn);
    // The parts' trajectories come in order: the lowest part's failure is the lowest
    // trajectory's.
    if (info.failure && (!sum_.failure || info.failure->trajectory < sum_.failure->trajectory)) {
        // With failures at trajectories 12 and 5, the one at 5 is kept whatever the order of the
        // files.
        sum_.failure = info.failure;
    }
}

std::string PartSet::MissingText() const {
    std::string missing;
    std::size_t count = 0;
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (names_[i].empty()) {
            // Only the first three are named, but the count goes on. If 2, 3, 5, 7 and 8 of 8 are
            // missing, the text reads "parts 2/8, 3/8, 5/8 and 2 more are missing".
            if (++count <= 3) {
                missing += (missing.empty() ? "" : ", ") +
                           PartText(static_cast<std::int32_t>(i + 1), first_.parts);
            }
        }
    }
    if (count == 0) {
        return {};
    }
    return "--join: " + std::string(count == 1 ? "part " : "parts ") + missing +
           (count > 3 ? " and " + std::to_string(count - 3) + " more" : "") +
           (count == 1 ? " is" : " are") + " missing; give every part of the picture";
}

// Moves the sum out, so it is called once, after the last Add. A failed result still carries the
// counts gathered so far.
render::RenderResult PartSet::TakeResult() {
    if (sum_.failure) {
        sum_.status = render::RenderResult::Status::Failed;
    }
    return std::move(sum_);
}

// The deep and keepCounts branches leave the counts in the result for later use; the last branch
// gives them up to the tone mapping.
void ColourCounts(render::RenderResult& result, const render::DensitySettings& density) {
    if (density.deep) {
        result.deepImage = render::ToneMapDeepImage(result.counts, density.look);
    } else if (density.keepCounts) {
        result.image = render::ToneMapImage(result.counts, density.look);
    } else {
        result.image = render::ToneMapImage(std::move(result.counts), density.look);
        // Replaces the moved-from counts with a definite empty value, which EmptyPictureText reads
        // as a sign to judge by the pixels.
        result.counts = {};
    }
}

RenderSettings JoinedSettings(const RunOptions& options, const PartInfo& part,
                              const std::string& partName) {
    RenderSettings settings = options.settings;
    try {
        ApplyRecordedSettings(part.texts, partName, settings);
    } catch (const SettingError& error) {
        std::string message = error.what();
        // The recorded settings are read by code that speaks of --from. Six characters are
        // replaced, so the space after the option stays.
        if (message.starts_with("--from ")) {
            message.replace(0, 6, "--join");
        }
        throw SettingError(message);
    }
    // Settings named in joinSettings win over the recorded ones. Their values come from
    // options.settings, since the local copy has just been overwritten.
    for (const std::string& name : options.joinSettings) {
        ApplySetting(settings, name, SettingText(options.settings, name));
    }
    return settings;
}

int RunJoin(const RunOptions& options, const RunEnvironment& env) {
    PartSet parts;
    RunOptions whole;
    render::RenderRequest request;
    for (const std::string& name : options.joinParts) {
        if (Interrupted(env)) {
            return ReportInterruption(env);
        }
        try {
            const PartFile part(name);
            // Comparing addresses finds the first element itself, so the same name given again
            // later does not set up the picture twice.
            if (&name == &options.joinParts.front()) {
                whole = options;
                // The copy stands for an ordinary picture run from here on, so the lists that make
                // it a join are emptied before it is checked.
                whole.joinParts.clear();
                whole.joinSettings.clear();
                whole.settings = JoinedSettings(options, part.Info(), name);
                if (const std::optional<int> refused = CheckWhole(whole, env)) {
                    return *refused;
                }
                request = ReadSettings(whole.settings);
                // Set after ReadSettings has filled the request, and needed later by ColourCounts,
                // which would otherwise give up the counts that --counts writes.
                request.density.keepCounts = !whole.countsFile.empty();
                // Asked before the first Add, which is where the counters for the whole picture
                // are allocated.
                if (const std::string problem = JoinMemoryProblem(whole, request);
                    !problem.empty()) {
                    Complain(env) << problem << "\n";
                    return kExitUsage;
                }
            }
            parts.Add(name, part);
        } catch (const rtl::EFOpenError& error) {
            Complain(env) << "--join: " << error.Message() << "\n";
            return kExitUsage;
        } catch (const UsageError& error) {
            Complain(env) << error.what() << "\n";
            return kExitUsage;
        } catch (const SettingError& error) {
            Complain(env) << error.what() << "\n";
            return kExitUsage;
        } catch (const rtl::EOverflow& overflow) {
            Complain(env) << overflow.Message() << "\n";
            return kExitFailure;
        }
    }
    if (const std::string missing = parts.MissingText(); !missing.empty()) {
        Complain(env) << missing << "\n";
        return kExitUsage;
    }
    render::RenderResult result = parts.TakeResult();
    ColourCounts(result, request.density);
    // Opened only after every part has been read and accepted, so a join refused above has not
    // touched its outputs.
    const std::unique_ptr<PictureOutputs> outputs = OpenPictureOutputs(whole, request, env);
    if (!outputs) {
        return kExitFailure;
    }
    return WriteRendered(whole, request, *outputs, result, env);
}

}  // namespace run
