#include "run/run.h"

#include <chrono>
#include <memory>
#include <new>

#include "files/file_output.h"
#include "render/engine/render.h"
#include "rtl/exceptions.h"
#include "run/animation.h"
#include "run/empty_picture.h"
#include "run/fitting.h"
#include "run/memory_budget.h"
#include "run/outputs/output.h"
#include "run/outputs/output_names.h"
#include "run/outputs/picture_file.h"
#include "run/outputs/picture_outputs.h"
#include "run/settings/field_reading.h"
#include "run/settings/recorded_settings.h"
#include "run/trajectory_starts.h"

namespace run {

namespace {

int ReportInterruption(const RunEnvironment& env) {
    Complain(env) << "interrupted; nothing written\n";
    return InterruptedStatus(env);
}

render::RenderResult Draw(render::RenderRequest request, const RunEnvironment& env) {
    const std::unique_ptr<ProgressDisplay> display = ShowProgress(env, "steps");
    const auto start = std::chrono::steady_clock::now();
    request.watcher = [&](std::int64_t done, std::int64_t total) {
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        display->Update(done, total, elapsed.count());
        return !Interrupted(env);
    };
    render::RenderResult result = render::Render(request);
    display->Finish();
    return result;
}

// A failure of a file other than the picture says which file it was.
std::string WriteFailureText(const RunOptions& options, const PictureOutputs& outputs,
                             const rtl::Exception& error) {
    const std::string failed = outputs.FailedName();
    const std::string message = error.Message();
    if (failed.empty() || failed == options.output || message.find(failed) != std::string::npos) {
        return message;
    }
    return failed + ": " + message;
}

// Writes the picture and the files that go with it into their temporaries, then commits
// them together. A signal during the commit waits for it: the files are then complete.
int Write(const RunOptions& options, PictureOutputs& outputs, const render::RenderResult& result,
          const std::string& stopped, const RunEnvironment& env) {
    if (Interrupted(env)) {
        return ReportInterruption(env);
    }
    bool committing = false;
    try {
        outputs.Write(result, RecordSettings(options.settings, options.settings.version, stopped),
                      env.interrupted);
        if (Interrupted(env)) {
            return ReportInterruption(env);
        }
        committing = true;
        outputs.Commit([&env] { return !Interrupted(env); });
    } catch (const render::CommitStopped&) {
        return ReportInterruption(env);
    } catch (const rtl::Exception& error) {
        if (Interrupted(env) && !committing) {
            return ReportInterruption(env);
        }
        Complain(env) << WriteFailureText(options, outputs, error) << "\n";
        return kExitFailure;
    }
    return kExitSuccess;
}

// Renders with the streamed files fed, then writes every file. A run that keeps nothing
// returns before the commit, and the temporaries go with `outputs`.
int RenderAndWrite(const RunOptions& options, render::RenderRequest request,
                   PictureOutputs& outputs, const RunEnvironment& env) {
    request.observer = outputs.Observer();
    const render::RenderResult result = Draw(request, env);
    if (result.status == render::RenderResult::Status::Interrupted || Interrupted(env)) {
        return ReportInterruption(env);
    }
    std::string stopped;
    if (result.failure) {
        stopped = FailureText(*result.failure);
        Complain(env) << stopped << "\n";
        if (!options.keepPartial) {
            return kExitFailure;
        }
    } else if (const std::optional<std::string> empty = EmptyPictureText(result, request)) {
        // The picture is what was asked for, so it is written and the run succeeds; but a
        // blank picture is seldom what was meant.
        Complain(env) << "warning: " << *empty << "\n";
    }
    const int written = Write(options, outputs, result, stopped, env);
    if (written != kExitSuccess) {
        return written;
    }
    return stopped.empty() ? kExitSuccess : kExitFailure;
}

int Render(const RunOptions& options, const RunEnvironment& env) {
    render::RenderRequest request;
    try {
        request = ReadSettings(options.settings);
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
    if (Interrupted(env)) {
        return ReportInterruption(env);
    }
    std::unique_ptr<PictureOutputs> outputs;
    try {
        outputs = std::make_unique<PictureOutputs>(
            options, request, RecordSettings(options.settings, options.settings.version, ""),
            env.standardOutput);
    } catch (const rtl::Exception& error) {
        Complain(env) << error.Message() << "\n";
        return kExitFailure;
    }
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
    if (Interrupted(env)) {
        return ReportInterruption(env);
    }
    if (failure) {
        Complain(env) << "--fit: " << FailureText(*failure) << "\n";
        return kExitFailure;
    }
    return std::nullopt;
}

}  // namespace

int Run(RunOptions options, const RunEnvironment& env) {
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
        return options.animation.frames > 0 ? RunAnimation(options, env) : Render(options, env);
    } catch (const std::bad_alloc&) {
        Complain(env) << "not enough memory for a " << SizeText(options.settings.size)
                      << " image\n";
        return kExitFailure;
    }
}

}  // namespace run
