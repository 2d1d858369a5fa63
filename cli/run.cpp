#include "cli/run.h"

#include <chrono>
#include <new>

#include "cli/animation.h"
#include "cli/fitting.h"
#include "cli/outputs/output.h"
#include "cli/outputs/picture_file.h"
#include "cli/outputs/streamed_files.h"
#include "cli/parsing/help_text.h"
#include "cli/progress.h"
#include "cli/settings/field_reading.h"
#include "cli/settings/recorded_settings.h"
#include "render/engine/render.h"
#include "rtl/exceptions.h"

namespace cli {

namespace {

std::ostream& Complain(const CliEnvironment& env) {
    return env.err << kProgramName << ": ";
}

int ReportInterruption(const CliEnvironment& env) {
    Complain(env) << "interrupted; nothing written\n";
    return kExitInterrupted;
}

int PrintText(const CliEnvironment& env, const std::string& text) {
    env.out << text << std::flush;
    if (!env.out) {
        Complain(env) << "write error\n";
        return kExitFailure;
    }
    return kExitSuccess;
}

render::RenderResult Draw(render::RenderRequest request, const CliEnvironment& env) {
    ProgressMeter meter(env.err, env.errIsTerminal);
    const auto start = std::chrono::steady_clock::now();
    request.watcher = [&](std::int64_t done, std::int64_t total) {
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        meter.Update(done, total, elapsed.count());
        if (env.progress) {
            env.progress(done, total);
        }
        return !Interrupted(env);
    };
    render::RenderResult result = render::Render(request);
    meter.Finish();
    return result;
}

std::string FailureText(const render::RenderFailure& failure) {
    const std::string text = "step " + std::to_string(failure.step) + ": " + failure.message;
    return failure.trajectory == 0
               ? text
               : "trajectory " + std::to_string(failure.trajectory) + ": " + text;
}

// The picture, and a density render's counts when asked for.
int Write(const CliOptions& options, const render::RenderResult& result, const std::string& stopped,
          const CliEnvironment& env) {
    if (Interrupted(env)) {
        return ReportInterruption(env);
    }
    try {
        const std::vector<render::PngText> texts =
            RecordSettings(options.settings, options.settings.version, stopped);
        WriteImage(options.output, *OutputKindOf(options.output), result,
                   options.settings.depth == 16, texts, env.standardOutput, env.interrupted);
        if (!options.countsFile.empty()) {
            WriteCounts(options.countsFile, result.counts, env.interrupted);
        }
    } catch (const rtl::Exception& error) {
        if (Interrupted(env)) {
            return ReportInterruption(env);
        }
        Complain(env) << error.Message() << "\n";
        return kExitFailure;
    }
    return kExitSuccess;
}

// Ends a run whose exit status is already reported; every file it was writing is dropped.
struct Abandoned {
    int status;
};

// Renders with the streamed files open and fed, then writes the raster picture. Throws
// Abandoned when nothing is to be kept.
int RenderAndWrite(const CliOptions& options, const render::RenderRequest& request,
                   const CliEnvironment& env) {
    const render::RenderResult result = Draw(request, env);
    if (result.status == render::RenderResult::Status::Interrupted || Interrupted(env)) {
        throw Abandoned{ReportInterruption(env)};
    }
    std::string stopped;
    if (result.failure) {
        stopped = FailureText(*result.failure);
        Complain(env) << stopped << "\n";
        if (!options.keepPartial) {
            throw Abandoned{kExitFailure};
        }
    }
    if (!IsStreamed(*OutputKindOf(options.output))) {
        const int written = Write(options, result, stopped, env);
        if (written != kExitSuccess) {
            throw Abandoned{written};
        }
    }
    return stopped.empty() ? kExitSuccess : kExitFailure;
}

int Render(const CliOptions& options, const CliEnvironment& env) {
    render::RenderRequest request;
    try {
        request = ReadSettings(options.settings);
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
    int status = kExitSuccess;
    try {
        const auto files = StreamedFilesOf(
            options, request, RecordSettings(options.settings, options.settings.version, ""));
        request.observer = FeedingObserver(files);
        WithStreamedFiles(files, [&] { status = RenderAndWrite(options, request, env); });
    } catch (const Abandoned& abandoned) {
        return abandoned.status;
    } catch (const rtl::Exception& error) {
        if (Interrupted(env)) {
            return ReportInterruption(env);
        }
        Complain(env) << error.Message() << "\n";
        return kExitFailure;
    }
    return status;
}

// --fit: the settings framed before anything is drawn; the exit status when it cannot be.
std::optional<int> Fit(CliOptions& options, const CliEnvironment& env) {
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

bool Interrupted(const CliEnvironment& env) {
    return env.interrupted != nullptr && *env.interrupted != 0;
}

std::string FailureText(const render::RenderFailure& failure) {
    const std::string text = "step " + std::to_string(failure.step) + ": " + failure.message;
    return failure.trajectory == 0
               ? text
               : "trajectory " + std::to_string(failure.trajectory) + ": " + text;
}

int RunCli(const std::vector<std::string>& args, const CliEnvironment& env) {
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
