/*
 * Chooses between joining, counting a part, an animation and a single picture, after the output
 * names have been compared and the settings fitted if asked. Run owns its copy of the options, so
 * Fit can change them and the chosen branch then works from the fitted ones. A single picture goes
 * from settings to request, through the memory and start checks, to open outputs, and is drawn
 * only then, so that bad input is refused before the long work. Bad input gives the usage status,
 * and a failure on the way gives the failure status.
 */
#include "run/run.h"

#include <memory>
#include <new>

#include "files/file_output.h"
#include "render/engine/render.h"
#include "rtl/exceptions.h"
#include "run/animation.h"
#include "run/empty_picture.h"
#include "run/fitting.h"
#include "run/join_run.h"
#include "run/memory_budget.h"
#include "run/outputs/output.h"
#include "run/outputs/output_names.h"
#include "run/outputs/picture_file.h"
#include "run/outputs/picture_outputs.h"
#include "run/part_run.h"
#include "run/picture_writing.h"
#include "run/settings/field_reading.h"
#include "run/settings/recorded_settings.h"
#include "run/trajectory_starts.h"

namespace run {

namespace {

// Renders with the streamed files fed, then writes every file. A run that keeps nothing
// returns before the commit, and the temporaries go with `outputs`.
int RenderAndWrite(const RunOptions& options, render::RenderRequest request,
                   PictureOutputs& outputs, const RunEnvironment& env) {
    // Has to be set before Draw, which takes a copy of the request.
    request.observer = outputs.Observer();
    const render::RenderResult result = Draw(request, env);
    return WriteRendered(options, request, outputs, result, env);
}

int Render(const RunOptions& options, const RunEnvironment& env) {
    render::RenderRequest request;
    try {
        request = ReadSettings(options.settings);
        // The render is told to keep counts, maxima and crossings only when a file was named for
        // them. This is settled before MemoryProblem, which is handed the same request.
        request.density.keepCounts = !options.countsFile.empty();
        request.keepMaxima = !options.maximaFile.empty();
        request.keepCrossings = !options.crossingsFile.empty();
        request.threads = ThreadsOf(options);
    } catch (const SettingError& error) {
        Complain(env) << error.what() << "\n";
        return kExitUsage;
    } catch (const rtl::EOverflow& overflow) {
        // The pixel scale: a failure of the render's first calculation, as in the program.
        Complain(env) << overflow.Message() << "\n";
        return kExitFailure;
    }
    if (const std::string problem = MemoryProblem(options, request); !problem.empty()) {
        Complain(env) << problem << "\n";
        return kExitUsage;
    }
    if (const std::string problem = StartsProblem(request, [&env] { return !Interrupted(env); });
        !problem.empty()) {
        Complain(env) << problem << "\n";
        return kExitUsage;
    }
    // The start check is given the flag and may have been cut short by it, so the flag is read
    // again before any output is opened.
    if (Interrupted(env)) {
        return ReportInterruption(env);
    }
    const std::unique_ptr<PictureOutputs> outputs = OpenPictureOutputs(options, request, env);
    if (!outputs) {
        return kExitFailure;
    }
    // The outputs are made outside this block because the handler still needs them to name the
    // file that failed.
    try {
        return RenderAndWrite(options, request, *outputs, env);
    } catch (const rtl::Exception& error) {
        // A streamed file's temporary that could not take the steps.
        if (Interrupted(env)) {
            return ReportInterruption(env);
        }
        Complain(env) << WriteFailureText(options, *outputs, error) << "\n";
        return kExitFailure;
    }
}

// --fit: the settings framed before anything is drawn; the exit status when it cannot be.
std::optional<int> Fit(RunOptions& options, const RunEnvironment& env) {
    std::optional<render::RenderFailure> failure;
    try {
        failure = FitToImage(options, [&env] { return !Interrupted(env); });
    } catch (const SettingError& error) {
        Complain(env) << error.what() << "\n";
        return kExitUsage;
    }
    // Read before `failure`, so that a fit the user stopped is reported as interrupted whatever it
    // returned.
    if (Interrupted(env)) {
        return ReportInterruption(env);
    }
    if (failure) {
        Complain(env) << "--fit: " << FailureText(*failure) << "\n";
        return kExitFailure;
    }
    // Empty means carry on; a value is the status the whole run ends with.
    return std::nullopt;
}

}  // namespace

int Run(RunOptions options, const RunEnvironment& env) {
    // Comes first, so that two outputs with one name are refused before a fit spends any time.
    if (const std::string problem = SameFileProblem(options); !problem.empty()) {
        Complain(env) << problem << "\n";
        return kExitUsage;
    }
    if (options.fitMargin) {
        if (const std::optional<int> failed = Fit(options, env)) {
            return *failed;
        }
    }
    try {
        // The order decides when several are set: a join goes before a part, and a part before an
        // animation.
        if (!options.joinParts.empty()) {
            return RunJoin(options, env);
        }
        if (options.part) {
            return RunPart(options, env);
        }
        return options.animation.frames > 0 ? RunAnimation(options, env) : Render(options, env);
    } catch (const std::bad_alloc&) {
        // Takes an allocation failure that the chosen branch let through; exceptions of other
        // types go on to the caller.
        Complain(env) << "not enough memory for a " << SizeText(options.settings.size)
                      << " image\n";
        return kExitFailure;
    }
}

}  // namespace run
