/*
 * Carries a command line through to an exit status. RunCli parses it, answers help and version,
 * refuses clashing files, frames the settings when asked, and then starts an animation or a single
 * render. For a single render, Render prepares the request and outputs, RenderAndWrite draws, and
 * Write stores and commits the files. The stages poll the interrupt flag in the environment, and
 * up to the commit an interruption takes precedence over an error. Failures become a message on
 * the error stream and a status.
 */
#include "cli/run.h"

#include <chrono>
#include <memory>
#include <new>

#include "cli/animation.h"
#include "cli/fitting.h"
#include "cli/memory_budget.h"
#include "cli/outputs/output.h"
#include "cli/outputs/output_names.h"
#include "cli/outputs/picture_file.h"
#include "cli/outputs/picture_outputs.h"
#include "cli/parsing/help_text.h"
#include "cli/progress.h"
#include "cli/settings/field_reading.h"
#include "cli/settings/recorded_settings.h"
#include "render/engine/render.h"
#include "rtl/exceptions.h"

namespace cli {

namespace {

// Only starts the message; the caller adds the rest and the newline.
std::ostream& Complain(const CliEnvironment& env) {
    return env.err << kProgramName << ": ";
}

int ReportInterruption(const CliEnvironment& env) {
    Complain(env) << "interrupted; nothing written\n";
    return InterruptedStatus(env);
}

int PrintText(const CliEnvironment& env, const std::string& text) {
    // The flush pushes the text out before the stream is tested; a write error could otherwise
    // stay hidden in the buffer.
    env.out << text << std::flush;
    if (!env.out) {
        Complain(env) << "write error\n";
        return kExitFailure;
    }
    return kExitSuccess;
}

// The request is taken by value because its watcher captures this call's locals by reference; the
// copy holding it ends with the call.
render::RenderResult Draw(render::RenderRequest request, const CliEnvironment& env) {
    ProgressMeter meter(env.err, env.errIsTerminal);
    const auto start = std::chrono::steady_clock::now();
    request.watcher = [&](std::int64_t done, std::int64_t total) {
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        meter.Update(done, total, elapsed.count());
        if (env.progress) {
            env.progress(done, total);
        }
        // The watcher's false is what stops the render, so a signal takes effect at the next
        // progress report.
        return !Interrupted(env);
    };
    render::RenderResult result = render::Render(request);
    // The bar is cleared before the caller prints, so that a failure message starts on an empty
    // line.
    meter.Finish();
    return result;
}

std::string FailureText(const render::RenderFailure& failure) {
    const std::string text = "step " + std::to_string(failure.step) + ": " + failure.message;
    return failure.trajectory == 0
               ? text
               : "trajectory " + std::to_string(failure.trajectory) + ": " + text;
}

// A failure of a file other than the picture says which file it was.
std::string WriteFailureText(const CliOptions& options, const PictureOutputs& outputs,
                             const rtl::Exception& error) {
    const std::string failed = outputs.FailedName();
    const std::string message = error.Message();
    // The message stands alone when no file is named as failed, when that file is the picture
    // itself, or when the text already contains its name; otherwise the name goes in front.
    if (failed.empty() || failed == options.output || message.find(failed) != std::string::npos) {
        return message;
    }
    return failed + ": " + message;
}

// Writes the picture and the files that go with it into their temporaries, then commits
// them together. A signal during the commit waits for it: the files are then complete.
int Write(const CliOptions& options, PictureOutputs& outputs, const render::RenderResult& result,
          const std::string& stopped, const CliEnvironment& env) {
    if (Interrupted(env)) {
        return ReportInterruption(env);
    }
    // Tells the two phases apart for the handler below. An error raised while writing under a
    // signal is reported as the interruption; once the commit has begun, an error is a real
    // failure even if a signal has come.
    bool committing = false;
    try {
        outputs.Write(result, RecordSettings(options.settings, options.settings.version, stopped),
                      env.interrupted);
        if (Interrupted(env)) {
            return ReportInterruption(env);
        }
        committing = true;
        outputs.Commit();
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
int RenderAndWrite(const CliOptions& options, render::RenderRequest request,
                   PictureOutputs& outputs, const CliEnvironment& env) {
    // Must be set before Draw, since the streamed files get their steps through this observer
    // while the render runs.
    request.observer = outputs.Observer();
    const render::RenderResult result = Draw(request, env);
    // The flag is tested beside the status because a signal may come after the watcher's last
    // call, when the render itself still counts as completed.
    if (result.status == render::RenderResult::Status::Interrupted || Interrupted(env)) {
        return ReportInterruption(env);
    }
    // Stays empty for a complete render. Otherwise it holds the failure text, which goes both to
    // the error stream and into the settings recorded with the picture.
    std::string stopped;
    if (result.failure) {
        stopped = FailureText(*result.failure);
        Complain(env) << stopped << "\n";
        if (!options.keepPartial) {
            return kExitFailure;
        }
    }
    const int written = Write(options, outputs, result, stopped, env);
    if (written != kExitSuccess) {
        return written;
    }
    // A partial picture that was written successfully still ends with kExitFailure, so scripts can
    // tell it from a complete one.
    return stopped.empty() ? kExitSuccess : kExitFailure;
}

int Render(const CliOptions& options, const CliEnvironment& env) {
    render::RenderRequest request;
    try {
        request = ReadSettings(options.settings);
        // The counts are kept only when a counts file was asked for.
        request.density.keepCounts = !options.countsFile.empty();
        request.threads = ThreadsOf(options);
    } catch (const SettingError& error) {
        Complain(env) << error.what() << "\n";
        return kExitUsage;
    } catch (const rtl::EOverflow& overflow) {
        // The pixel scale: a failure of the render's first calculation, as in the program.
        Complain(env) << overflow.Message() << "\n";
        return kExitFailure;
    }
    // Checked before the outputs are constructed and before any step runs, so a request that is
    // too large is refused early.
    if (const std::string problem = MemoryProblem(options, request); !problem.empty()) {
        Complain(env) << problem << "\n";
        return kExitUsage;
    }
    // Declared outside the try blocks so that the last handler can still ask it which file failed.
    std::unique_ptr<PictureOutputs> outputs;
    try {
        outputs = std::make_unique<PictureOutputs>(
            options, request, RecordSettings(options.settings, options.settings.version, ""), env.standardOutput);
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
std::optional<int> Fit(CliOptions& options, const CliEnvironment& env) {
    std::optional<render::RenderFailure> failure;
    try {
        // The options are passed by reference so that the framed settings are the ones drawn
        // later. The callback turns false on a signal and ends the fitting early.
        failure = FitToImage(options, [&env] { return !Interrupted(env); });
    } catch (const SettingError& error) {
        Complain(env) << error.what() << "\n";
        return kExitUsage;
    }
    // Tested before the failure, so that a fit cut short by a signal is reported as interrupted.
    if (Interrupted(env)) {
        return ReportInterruption(env);
    }
    if (failure) {
        Complain(env) << "--fit: " << FailureText(*failure) << "\n";
        return kExitFailure;
    }
    // An empty result means that the run goes on; a value is the exit status to return.
    return std::nullopt;
}

}  // namespace

// A null pointer means that the caller offers no way to interrupt, and the run counts as never
// interrupted.
bool Interrupted(const CliEnvironment& env) {
    return env.interrupted != nullptr && *env.interrupted != 0;
}

int InterruptedStatus(const CliEnvironment& env) {
    const int status = env.interrupted != nullptr ? *env.interrupted : 0;
    // Only 143 and 129 pass through; any other value, such as 1, becomes 130.
    return status == kExitTerminated || status == kExitHangUp ? status : kExitInterrupted;
}

std::string FailureText(const render::RenderFailure& failure) {
    const std::string text = "step " + std::to_string(failure.step) + ": " + failure.message;
    return failure.trajectory == 0
               ? text
               : "trajectory " + std::to_string(failure.trajectory) + ": " + text;
}

int RunCli(const std::vector<std::string>& args, const CliEnvironment& env) {
    // The same defaults serve as the parser's starting point and as the values handed to the help
    // text.
    const RenderSettings initial = InitialSettings();
    CliOptions options;
    try {
        options = ParseOptions(args, initial, env.readPicture ? env.readPicture : ReadPictureFile);
    } catch (const UsageError& error) {
        Complain(env) << error.what() << "\n";
        if (error.WantsHint()) {
            env.err << UsageHint();
        }
        return kExitUsage;
    }
    if (options.action == Action::Help) {
        return PrintText(env, HelpText(initial));
    }
    if (options.action == Action::Version) {
        return PrintText(env, VersionText());
    }
    // Comes before fitting and drawing, so clashing file names are refused before any long work.
    if (const std::string problem = SameFileProblem(options); !problem.empty()) {
        Complain(env) << problem << "\n";
        return kExitUsage;
    }
    // Fitting changes the options before the choice below, so a single picture and an animation
    // both start from the framed settings.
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

}  // namespace cli
