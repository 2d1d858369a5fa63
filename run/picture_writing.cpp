/*
 * Draws a request while feeding the progress display, then takes the result to its files as one
 * unit. WriteRendered decides from the result whether anything is to be written, and Write fills
 * the temporaries and commits them. The outputs have to be open before WriteRendered is called.
 * The interrupt flag is read before the writing, after it and during the commit, and those exits
 * share ReportInterruption, so that message and status agree.
 */
#include "run/picture_writing.h"

#include <chrono>
#include <memory>
#include <optional>

#include "run/empty_picture.h"
#include "run/settings/recorded_settings.h"

namespace run {

namespace {

// Writes the picture and the files that go with it into their temporaries, then commits
// them together. A signal during the commit waits for it: the files are then complete.
int Write(const RunOptions& options, PictureOutputs& outputs, const render::RenderResult& result,
          const std::string& stopped, const RunEnvironment& env) {
    if (Interrupted(env)) {
        return ReportInterruption(env);
    }
    // Tells an error before the commit from one within it. Before, an error with the interrupt
    // flag set is taken for the interruption; from the commit on it is said as a write failure
    // whatever the flag holds, since "nothing written" could then be untrue.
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

}  // namespace

// The request is taken by value because the watcher set here refers to this call's display and
// start time, and must not stay behind in the caller's request.
render::RenderResult Draw(render::RenderRequest request, const RunEnvironment& env) {
    const std::unique_ptr<ProgressDisplay> display = ShowProgress(env, "steps");
    const auto start = std::chrono::steady_clock::now();
    request.watcher = [&](std::int64_t done, std::int64_t total) {
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        display->Update(done, total, elapsed.count());
        // False asks the render to stop, so a signal takes effect at the next progress call.
        return !Interrupted(env);
    };
    render::RenderResult result = render::Render(request);
    display->Finish();
    return result;
}

int ReportInterruption(const RunEnvironment& env) {
    Complain(env) << "interrupted; nothing written\n";
    return InterruptedStatus(env);
}

std::string WriteFailureText(const RunOptions& options, const PictureOutputs& outputs,
                             const rtl::Exception& error) {
    const std::string failed = outputs.FailedName();
    const std::string message = error.Message();
    // The name is left out when no file is known to have failed, when it is the main output, or
    // when the message already has it. Otherwise "disk full" for side.npz becomes "side.npz: disk
    // full".
    if (failed.empty() || failed == options.output || message.find(failed) != std::string::npos) {
        return message;
    }
    return failed + ": " + message;
}

std::unique_ptr<PictureOutputs> OpenPictureOutputs(const RunOptions& options,
                                                   const render::RenderRequest& request,
                                                   const RunEnvironment& env) {
    try {
        // Nothing is drawn yet, so the stop text is empty; Write records the settings again with
        // the real one.
        return std::make_unique<PictureOutputs>(
            options, request, RecordSettings(options.settings, options.settings.version, ""),
            env.standardOutput);
    } catch (const rtl::Exception& error) {
        Complain(env) << error.Message() << "\n";
        return nullptr;
    }
}

int WriteRendered(const RunOptions& options, const render::RenderRequest& request,
                  PictureOutputs& outputs, const render::RenderResult& result,
                  const RunEnvironment& env) {
    if (result.status == render::RenderResult::Status::Interrupted || Interrupted(env)) {
        return ReportInterruption(env);
    }
    std::string stopped;
    if (result.failure) {
        stopped = FailureText(*result.failure);
        Complain(env) << stopped << "\n";
        if (!options.keepPartial) {
            // Leaves before Write, so the outputs stay uncommitted.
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
    // A partial picture that was written and committed still gives the failure status, so a caller
    // can tell it from a whole one.
    return stopped.empty() ? kExitSuccess : kExitFailure;
}

}  // namespace run
