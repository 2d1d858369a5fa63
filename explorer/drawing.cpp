#include "explorer/drawing.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <utility>

#include "render/engine/progressive_density.h"
#include "render/engine/read_inputs.h"
#include "render/look/tone_map.h"
#include "run/run_environment.h"

namespace explorer {

namespace {

using Clock = std::chrono::steady_clock;

// The steps between a whole render's looks at the stop: about a millisecond.
constexpr std::int32_t kWholeChunkSteps = 1 << 16;

}  // namespace

struct Drawing::Job {
    DrawingOrder order;
    std::unique_ptr<render::ProgressiveDensity> density;
    std::optional<render::Framing> framing;
    double seconds = 0;  // spent stepping
    std::int64_t stepsDone = 0;
    std::uint64_t look = 0;
    bool started = false;
    bool shown = false;
    bool pauseShown = false;  // the picture of the pause is handed over
    bool finished = false;
};

Drawing::Drawing(Deliver deliver) : deliver_(std::move(deliver)), thread_([this] { Loop(); }) {}

Drawing::~Drawing() {
    {
        const std::lock_guard lock(mutex_);
        quit_ = true;
        stop_.store(true);
    }
    wake_.notify_all();
    thread_.join();
}

void Drawing::Draw(const DrawingOrder& order) {
    {
        const std::lock_guard lock(mutex_);
        pending_ = order;
        if (firstShown_.load()) {
            stop_.store(true);
        }
    }
    wake_.notify_all();
}

void Drawing::SetLook(const render::ToneMapping& look, std::uint64_t serial) {
    const std::lock_guard lock(mutex_);
    look_ = look;
    lookSerial_ = serial;
}

void Drawing::SetPaused(bool paused) {
    {
        const std::lock_guard lock(mutex_);
        paused_ = paused;
        stop_.store(paused);
    }
    wake_.notify_all();
}

void Drawing::Loop() {
    std::unique_ptr<Job> job;
    while (TakeOrder(job)) {
        Step(*job);
        busy_.store(false);
    }
}

// Waits for something to do: a new order, or more of the current drawing unless it is
// finished or paused with its first picture and the pause's shown. False when the drawing ends.
bool Drawing::TakeOrder(std::unique_ptr<Job>& job) {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [&] {
        return quit_ || pending_ ||
               (job && !job->finished && (!paused_ || !job->shown || !job->pauseShown));
    });
    if (quit_) {
        return false;
    }
    if (pending_) {
        job = std::make_unique<Job>();
        job->order = std::move(*pending_);
        pending_.reset();
        if (job->order.look >= lookSerial_) {  // else SetLook came after the order
            look_ = job->order.request.density.look;
            lookSerial_ = job->order.look;
        }
        stop_.store(false);
        firstShown_.store(false);
    }
    busy_.store(true);
    return true;
}

void Drawing::Step(Job& job) {
    bool paused = false;
    {
        const std::lock_guard lock(mutex_);
        paused = paused_ && !pending_;
    }
    if (paused && job.shown) {
        if (job.density) {
            HandCounts(job, DrawingState::Paused);
        }
        job.pauseShown = true;
        return;
    }
    job.pauseShown = false;
    render::RenderRequest& request = job.order.request;
    if (!job.started && job.order.fit) {
        job.framing = render::FitFraming(request);
        if (job.framing) {
            request.pixelScale = render::RenderPixelScale(job.framing->scaling);
            request.offsetLeft = job.framing->offsetLeft;
            request.offsetTop = job.framing->offsetTop;
        }
    }
    job.started = true;
    try {
        if (request.type == render::DrawType::Density) {
            StepDensity(job);
        } else {
            StepWhole(job);
        }
    } catch (const std::bad_alloc&) {
        job.finished = true;
        Hand(job, {}, nullptr, DrawingState::Failed, "not enough memory for this picture");
    }
}

void Drawing::StepDensity(Job& job) {
    if (!job.density) {
        job.density = std::make_unique<render::ProgressiveDensity>(job.order.request);
    }
    render::ProgressiveDensity& density = *job.density;
    const std::int64_t done = density.StepsDone();
    const double rate = job.seconds > 0 ? static_cast<double>(done) / job.seconds : 0;
    const double pass = std::clamp(job.seconds / 2, kShortestPassSeconds, kLongestPassSeconds);
    const std::int64_t target =
        job.shown
            ? done + std::max<std::int64_t>(kFirstSteps, static_cast<std::int64_t>(rate * pass))
            : kFirstSteps;
    const auto start = Clock::now();
    const bool complete = density.Advance(target, stop_);
    job.seconds += std::chrono::duration<double>(Clock::now() - start).count();
    job.stepsDone = density.StepsDone();
    bool paused = false;
    if (!complete) {
        const std::lock_guard lock(mutex_);
        paused = paused_ && !pending_;
        if (!paused && job.shown) {
            return;  // a newer order takes over; this picture would be gone at once
        }
    }
    job.finished = density.Finished();
    const std::optional<render::RenderFailure> failure =
        job.finished ? density.Failure() : std::nullopt;
    job.pauseShown = paused;
    HandCounts(job,
               failure        ? DrawingState::Failed
               : job.finished ? DrawingState::Done
               : paused       ? DrawingState::Paused
                              : DrawingState::Drawing,
               failure ? run::FailureText(*failure) : std::string());
}

// The counts so far in the colours asked for last.
void Drawing::HandCounts(Job& job, DrawingState state, std::string failure) {
    auto counts = std::make_shared<const render::DensityCounts>(job.density->Counts());
    render::ToneMapping look;
    {
        const std::lock_guard lock(mutex_);
        look = look_;
        job.look = lookSerial_;
    }
    gfx::Bitmap image = render::ToneMapImage(*counts, look);
    Hand(job, std::move(image), std::move(counts), state, std::move(failure));
}

// Dots and lines are drawn in order, so they are drawn whole; a stop starts them again.
void Drawing::StepWhole(Job& job) {
    render::RenderRequest request = job.order.request;
    request.chunkSteps = kWholeChunkSteps;
    request.watcher = [this](std::int64_t, std::int64_t) { return !stop_.load(); };
    const auto start = Clock::now();
    render::RenderResult result = render::Render(request);
    job.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (result.status == render::RenderResult::Status::Interrupted) {
        // Paused before the first picture: nothing to show, and nothing more until resumed.
        const std::lock_guard lock(mutex_);
        job.shown = job.shown || (paused_ && !pending_);
        job.pauseShown = job.shown;
        return;
    }
    job.stepsDone = result.stepsRun;
    job.finished = true;
    Hand(job, std::move(result.image), nullptr,
         result.failure ? DrawingState::Failed : DrawingState::Done,
         result.failure ? run::FailureText(*result.failure) : std::string());
}

void Drawing::Hand(Job& job, gfx::Bitmap image, std::shared_ptr<const render::DensityCounts> counts,
                   DrawingState state, std::string failure) {
    DrawnPicture picture;
    picture.generation = job.order.generation;
    picture.image = std::move(image);
    picture.counts = std::move(counts);
    picture.framing = job.framing;
    picture.look = job.look;
    picture.stepsDone = job.stepsDone;
    picture.totalSteps = std::max(job.order.request.params.Count, 0);
    picture.stepsPerSecond = job.seconds > 0 ? static_cast<double>(job.stepsDone) / job.seconds : 0;
    picture.state = state;
    picture.failure = std::move(failure);
    job.shown = true;
    firstShown_.store(true);
    passes_.fetch_add(1);
    deliver_(std::move(picture));
}

}  // namespace explorer
