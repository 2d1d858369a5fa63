/*
 * Settings become a request, the request is checked and narrowed to one share of the trajectories,
 * the output is opened, the steps are drawn, and the counts are written and committed. A stage
 * that fails ends the run with its own exit status, so later stages can rely on the earlier ones.
 * The interrupt flag is read again between stages and when a write error is caught, so that a stop
 * is reported as a stop and not as a failed write.
 */
#include "run/part_run.h"

#include <memory>

#include "files/file_output.h"
#include "render/engine/render.h"
#include "rtl/exceptions.h"
#include "run/memory_budget.h"
#include "run/outputs/part_file.h"
#include "run/picture_parts.h"
#include "run/picture_writing.h"
#include "run/settings/field_reading.h"
#include "run/settings/recorded_settings.h"
#include "run/trajectory_starts.h"

namespace run {

namespace {

PartInfo InfoOf(const RunOptions& options, const render::RenderRequest& request,
                const render::RenderResult& result) {
    PartInfo info;
    info.index = options.part->index;
    info.parts = options.part->parts;
    // The whole picture's number, not the part's: NarrowToPart sets the first and last trajectory
    // and leaves request.trajectories as it was.
    info.trajectories = PictureTrajectories(request);
    info.program = std::string(ProgramVersion());
    // The settings are recorded with an empty stop text even after a failing step; the failure
    // travels in info.failure.
    info.texts = RecordSettings(options.settings, options.settings.version, "");
    info.stepsRun = result.stepsRun;
    info.stepsDrawn = result.stepsDrawn;
    info.failure = result.failure;
    info.width = result.counts.width;
    info.height = result.counts.height;
    return info;
}

int Write(render::PendingFile& file, const PartInfo& info, const render::RenderResult& result,
          const RunEnvironment& env) {
    if (Interrupted(env)) {
        return ReportInterruption(env);
    }
    try {
        WritePartFile(file, info, result.counts, env.interrupted);
        if (Interrupted(env)) {
            return ReportInterruption(env);
        }
        // The commit asks this test whether to go on; one that is stopped ends in the
        // CommitStopped branch below.
        render::CommitTogether({&file}, [&env] { return !Interrupted(env); });
    } catch (const render::CommitStopped&) {
        return ReportInterruption(env);
    } catch (const rtl::Exception& error) {
        if (Interrupted(env)) {
            return ReportInterruption(env);
        }
        Complain(env) << error.Message() << "\n";
        return kExitFailure;
    }
    return kExitSuccess;
}

}  // namespace

int RunPart(const RunOptions& options, const RunEnvironment& env) {
    render::RenderRequest request;
    try {
        request = ReadSettings(options.settings);
        request.density.toneImage = false;  // a part's file holds its counts, no picture
        request.threads = ThreadsOf(options);
    } catch (const SettingError& error) {
        Complain(env) << error.what() << "\n";
        // An overflow while the request is built counts as a failed run, status 1, where a bad
        // setting gives 2.
        return kExitUsage;
    } catch (const rtl::EOverflow& overflow) {
        Complain(env) << overflow.Message() << "\n";
        return kExitFailure;
    }
    // Both texts are worked out before the loop starts, and the part's is said first if both have
    // one. The memory check sees the request before it is narrowed.
    for (const std::string& problem :
         {PartProblem(*options.part, request), MemoryProblem(options, request)}) {
        if (!problem.empty()) {
            Complain(env) << problem << "\n";
            return kExitUsage;
        }
    }
    // Has to follow PartProblem, which refuses more parts than trajectories, and comes before
    // StartsProblem so that the starts are checked with the part's range in place.
    NarrowToPart(request, *options.part);
    if (const std::string problem = StartsProblem(request, [&env] { return !Interrupted(env); });
        !problem.empty()) {
        Complain(env) << problem << "\n";
        return kExitUsage;
    }
    if (Interrupted(env)) {
        return ReportInterruption(env);
    }
    // Made before any work, so that a part that cannot be written fails at once.
    std::unique_ptr<render::PendingFile> file;
    try {
        file = std::make_unique<render::PendingFile>(options.output);
    } catch (const rtl::Exception& error) {
        Complain(env) << error.Message() << "\n";
        return kExitFailure;
    }
    const render::RenderResult result = Draw(request, env);
    if (result.status == render::RenderResult::Status::Interrupted || Interrupted(env)) {
        return ReportInterruption(env);
    }
    if (result.failure) {
        Complain(env) << FailureText(*result.failure) << "\n";
        if (!options.keepPartial) {
            return kExitFailure;
        }
    }
    const int written = Write(*file, InfoOf(options, request, result), result, env);
    // Counts kept after a failing step still end in failure: a Write that returns 0 becomes 1,
    // while an interruption's 130 is passed on.
    return written != kExitSuccess || !result.failure ? written : kExitFailure;
}

}  // namespace run
