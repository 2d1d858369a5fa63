/*
 * Draws the frames of an animation on several workers and saves them as numbered files or as one
 * video. RunAnimation checks the settings on the first frame of the range, then hands over to
 * AnimationRun. There Make runs on workers, renders a frame and, for pictures, writes its files
 * too; Deliver runs on the calling thread in frame order, reports failures and feeds the video. A
 * FinishedFrame carries the outcome from one to the other, and written_ is atomic because both
 * sides use it. Run turns the way the work ended into an exit status.
 */
#include "run/animation.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "rtl/exceptions.h"
#include "run/frame_files.h"
#include "run/frame_scheduler.h"
#include "run/memory_budget.h"
#include "run/outputs/piped_process.h"
#include "run/outputs/video.h"
#include "run/settings/field_reading.h"
#include "run/settings/recorded_settings.h"
#include "run/settings/sweep.h"
#include "run/trajectory_starts.h"

namespace run {

namespace {

// Where ffmpeg is looked for when the environment names no PATH.
constexpr std::string_view kDefaultSearchPath = "/usr/local/bin:/usr/bin:/bin";

// A run that has reported why it ends.
struct Abandoned {
    // Returned by Run as it is, with no further message.
    int status;
};

// Only an unset PATH gets the default; one that is set but empty is used as it stands.
std::string SearchPath() {
    const char* path = std::getenv("PATH");
    return path != nullptr ? std::string(path) : std::string(kDefaultSearchPath);
}

// Frames are numbered from 1 whatever the range, so that the parts of an animation split over
// several runs fit together.
class AnimationRun {
  public:
    // A null video means numbered files. The options and the environment are kept by reference and
    // must outlive the run.
    AnimationRun(const RunOptions& options, const RunEnvironment& env,
                 std::unique_ptr<VideoWriter> video)
        : options_(options),
          env_(env),
          frames_(options),
          meter_(ShowProgress(env, "frames")),
          start_(std::chrono::steady_clock::now()),
          video_(std::move(video)),
          toVideo_(video_ != nullptr) {}

    int Run() {
        const AnimationOptions& animation = options_.animation;
        const std::int32_t threads = AnimationThreads(options_);
        // Frames finished for a video hold their pixels until they are delivered, so the last
        // value bounds them by the workers: 16 for 8 threads. Picture frames are already on disk
        // and carry no pixels, so they need no such bound.
        FrameSchedule schedule{animation.range.first, animation.range.last, threads,
                               video_ ? 2 * threads : std::numeric_limits<std::int32_t>::max()};
        FrameWork work{
            [this](std::int32_t number, const std::atomic<bool>& stop) {
                return Make(number, stop);
            },
            [this](std::int32_t number, FinishedFrame& frame) { Deliver(number, frame); },
            [this] { return KeepGoing(); }};
        ScheduleEnd end = ScheduleEnd::Stopped;
        try {
            end = RunFrames(schedule, work);
            // The video is closed only after the whole range went through; if closing is cut
            // short, the run counts as stopped.
            if (end == ScheduleEnd::Completed && video_ && !video_->Finish(work.keepGoing)) {
                end = ScheduleEnd::Stopped;
            }
        } catch (const Abandoned& abandoned) {
            meter_->Finish();
            return abandoned.status;
        } catch (const VideoError& error) {
            return Fail(error.what());
        } catch (const ProcessError& error) {
            return Fail(error.what());
        } catch (const rtl::Exception& error) {
            return Fail(error.Message());
        } catch (const SettingError& error) {
            // The shared settings were read before the first frame; only a sweep's own value
            // could fail here, and each is read back from the text written for it.
            meter_->Finish();
            Complain(env_) << error.what() << "\n";
            return kExitUsage;
        }
        meter_->Finish();
        if (end == ScheduleEnd::Stopped) {
            return ReportInterruption();
        }
        return failed_ ? kExitFailure : kExitSuccess;
    }

  private:
    // On a worker.
    FinishedFrame Make(std::int32_t number, const std::atomic<bool>& stop) {
        // The result has three useful forms: kept without a failure is a good frame, kept with a
        // failure is a partial one that keepPartial allows, and a failure without kept ends the
        // run in Deliver.
        const RenderSettings settings = frames_.SettingsOf(number);
        FinishedFrame finished;
        render::RenderResult result;
        try {
            result = frames_.Render(settings, stop);
        } catch (const rtl::EOverflow& overflow) {
            finished.failure = overflow.Message();  // before any step: nothing to keep
            return finished;
        }
        if (result.status == render::RenderResult::Status::Interrupted) {
            return finished;
        }
        if (result.failure) {
            finished.failure = FailureText(*result.failure);
            if (!options_.keepPartial) {
                return finished;
            }
        }
        if (toVideo_) {
            // Converting here keeps that work off the calling thread, which has to feed the frames
            // one by one.
            finished.pixels = Rgb24Of(result.image);
        } else {
            try {
                WriteFrameFiles(options_, number, result,
                                RecordSettings(settings, settings.version, finished.failure), stop);
            } catch (const rtl::Exception&) {
                if (stop.load()) {
                    return finished;  // the write was stopped, not failed
                }
                throw;
            }
            // Pictures are counted as soon as they are written, so the count can run ahead of the
            // frames delivered.
            ++written_;
        }
        finished.kept = true;
        return finished;
    }

    // On the calling thread, in frame order.
    void Deliver(std::int32_t number, FinishedFrame& frame) {
        if (!frame.failure.empty()) {
            meter_->Finish();
            Complain(env_) << "frame " << number << ": " << frame.failure << "\n";
            // The run goes on after a partial frame, but its exit status will still be a failure.
            failed_ = true;
        }
        if (!frame.kept) {
            // Leaves the frame loop for the matching handler in Run; the reason, if there was one,
            // has been printed above.
            throw Abandoned{kExitFailure};
        }
        if (video_) {
            if (!video_->Add(frame.pixels, [this] { return KeepGoing(); })) {
                return;  // interrupted: KeepGoing says so next
            }
            ++written_;
        }
    }

    // On the calling thread.
    bool KeepGoing() {
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
        const AnimationOptions& animation = options_.animation;
        // Both ends of the range count: 5 to 10 is 6 frames.
        const std::int64_t frames = animation.range.last - animation.range.first + 1;
        meter_->Update(written_.load(), frames, elapsed.count());
        return !Interrupted(env_);
    }

    int Fail(const std::string& message) {
        meter_->Finish();
        // An interruption takes precedence, since the error may be no more than a consequence of
        // it.
        if (Interrupted(env_)) {
            return ReportInterruption();
        }
        Complain(env_) << message << "\n";
        return kExitFailure;
    }

    // A video is dropped whole; numbered pictures already written stay, each complete.
    int ReportInterruption() {
        video_.reset();  // ffmpeg killed and its file removed before the message
        // Uses toVideo_ because video_ is already null here. A dropped video leaves nothing,
        // however many frames it had taken.
        const std::int64_t kept = toVideo_ ? 0 : written_.load();
        Complain(env_) << "interrupted; "
                       << (kept == 0 ? std::string("nothing written")
                                     : std::to_string(kept) + " complete frame" +
                                           (kept == 1 ? "" : "s") + " written")
                       << "\n";
        return InterruptedStatus(env_);
    }

    const RunOptions& options_;
    const RunEnvironment& env_;
    AnimationFrames frames_;
    std::unique_ptr<ProgressDisplay> meter_;
    std::chrono::steady_clock::time_point start_;
    std::unique_ptr<VideoWriter> video_;  // used on the calling thread only
    // Lets workers tell the kind of output without touching video_. It is initialised from video_,
    // so it must stay declared after it.
    const bool toVideo_;
    std::atomic<std::int64_t> written_{0};
    bool failed_ = false;
};

}  // namespace

// The frame is placed within the whole animation's count, not the range, so frame 60 of 100 gets
// the same settings in a run of 1 to 100 as in one of 51 to 100.
RenderSettings AnimationFrames::SettingsOf(std::int32_t frame) const {
    return FrameSettings(options_.settings, options_.animation.sweeps, frame,
                         options_.animation.frames);
}

render::RenderResult AnimationFrames::Render(const RenderSettings& settings,
                                             const std::atomic<bool>& stop) const {
    render::RenderRequest request = ReadSettings(settings);
    request.threads = 1;  // the other cores draw other frames
    request.density.keepCounts = !options_.countsFile.empty();
    request.watcher = [&stop](std::int64_t, std::int64_t) {
        // Relaxed order is enough: the flag only asks for an end and publishes no other data.
        return !stop.load(std::memory_order_relaxed);
    };
    return render::Render(request);
}

// Starts from the requested threads, allows no more than there are frames, and for types that
// count pixels no more than the memory limit can give counters to. With 1 GiB allowed and 256 MiB
// of counters a frame, that is 4.
std::int32_t AnimationThreads(const RunOptions& options) {
    const AnimationOptions& animation = options.animation;
    std::int64_t threads = std::min<std::int64_t>(
        ThreadsOf(options), std::int64_t{animation.range.last} - animation.range.first + 1);
    if (render::CountsPixels(options.settings.type)) {
        const std::uint64_t counters =
            render::DensityCounterBytes(options.settings.size.width, options.settings.size.height);
        if (counters > 0) {
            // The quotient is capped at 2^30 while still unsigned, so the conversion to a signed
            // type cannot overflow.
            threads = std::min<std::int64_t>(
                threads, static_cast<std::int64_t>(std::min<std::uint64_t>(
                             options.maxMemory / counters, std::uint64_t{1} << 30)));
        }
    }
    // A limit below one frame's counters gives 0 above; the schedule still needs one worker.
    return static_cast<std::int32_t>(std::max<std::int64_t>(threads, 1));
}

int RunAnimation(const RunOptions& options, const RunEnvironment& env) {
    const std::optional<VideoFormat> format = VideoFormatOf(options.output);
    std::optional<std::string> ffmpeg;
    if (format) {
        ffmpeg = FindProgram("ffmpeg", SearchPath());
        if (!ffmpeg) {
            Complain(env) << "-o: ffmpeg was not found on the PATH; install Debian's ffmpeg "
                             "package to write videos, or write NAME.png frames\n";
            return kExitUsage;
        }
    }
    // What every frame shares is read before any frame is drawn: a field that does not convert
    // is a bad command line, as it is for one picture.
    try {
        render::RenderRequest first =
            ReadSettings(AnimationFrames(options).SettingsOf(options.animation.range.first));
        // Set as AnimationFrames::Render sets it, so that the memory check sees the same request
        // as the frames will make.
        first.density.keepCounts = !options.countsFile.empty();
        if (const std::string problem = MemoryProblem(options, first); !problem.empty()) {
            Complain(env) << problem << "\n";
            return kExitUsage;
        }
        if (const std::string problem = StartsProblem(first, [&env] { return !Interrupted(env); });
            !problem.empty()) {
            Complain(env) << problem << "\n";
            return kExitUsage;
        }
    } catch (const SettingError& error) {
        Complain(env) << error.what() << "\n";
        return kExitUsage;
    } catch (const rtl::EOverflow&) {
        // The pixel scale: the frames that have it fail one by one, as a picture fails.
    }
    // Created only after the checks, so a rejected command line never gets as far as a writer.
    std::unique_ptr<VideoWriter> video;
    if (format) {
        try {
            video = std::make_unique<VideoWriter>(
                *ffmpeg, options.output, *format, options.settings.size,
                options.animation.framesPerSecond.value_or(kDefaultFramesPerSecond));
        } catch (const VideoError& error) {
            Complain(env) << error.what() << "\n";
            return kExitFailure;
        }
    }
    AnimationRun run(options, env, std::move(video));
    return run.Run();
}

}  // namespace run
