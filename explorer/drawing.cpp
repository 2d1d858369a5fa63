#include "explorer/drawing.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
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

// How long closing waits for the thread before leaving it to end on its own.
constexpr std::chrono::milliseconds kPatience{300};

struct Job {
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

}  // namespace

// The drawing's state and its thread's work, shared with the thread so that the thread can
// outlive the Drawing when it is left to end on its own.
class Drawing::Core {
  public:
    explicit Core(Deliver deliver) : deliver_(std::move(deliver)) {}

    void Loop();
    void Draw(const DrawingOrder& order);
    void SetLook(const render::ToneMapping& look, std::uint64_t serial);
    void SetPaused(bool paused);
    void Quit();

    std::atomic<bool> busy{false};
    std::atomic<std::int64_t> passes{0};

  private:
    bool TakeOrder(std::unique_ptr<Job>& job);
    void Step(Job& job);
    void StepDensity(Job& job);
    void StepWhole(Job& job);
    bool PausedWithoutOrder();
    void HandCounts(Job& job, DrawingState state, std::string failure = {});
    void Hand(Job& job, gfx::Bitmap image, std::shared_ptr<const render::DensityCounts> counts,
              DrawingState state, std::string failure);

    Deliver deliver_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<DrawingOrder> pending_;
    render::ToneMapping look_;
    std::uint64_t lookSerial_ = 0;
    bool paused_ = false;
    bool quit_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<bool> newer_{false};  // an order waits behind the drawing under way
    std::atomic<bool> firstShown_{true};
};

Drawing::Drawing(Deliver deliver)
    : core_(std::make_shared<Core>(std::move(deliver))),
      thread_(std::make_unique<WorkerThread>([core = core_] { core->Loop(); })) {}

Drawing::~Drawing() {
    core_->Quit();
    thread_->JoinWithin(kPatience);
}

void Drawing::Draw(const DrawingOrder& order) {
    core_->Draw(order);
}

void Drawing::SetLook(const render::ToneMapping& look, std::uint64_t serial) {
    core_->SetLook(look, serial);
}

void Drawing::SetPaused(bool paused) {
    core_->SetPaused(paused);
}

void Drawing::Quit() {
    core_->Quit();
}

bool Drawing::Busy() const noexcept {
    return core_->busy.load();
}

std::int64_t Drawing::Passes() const noexcept {
    return core_->passes.load();
}

void Drawing::Core::Quit() {
    {
        const std::lock_guard lock(mutex_);
        quit_ = true;
        stop_.store(true);
    }
    wake_.notify_all();
}

void Drawing::Core::Draw(const DrawingOrder& order) {
    {
        const std::lock_guard lock(mutex_);
        pending_ = order;
        newer_.store(true);
        if (firstShown_.load()) {
            stop_.store(true);
        }
    }
    wake_.notify_all();
}

void Drawing::Core::SetLook(const render::ToneMapping& look, std::uint64_t serial) {
    const std::lock_guard lock(mutex_);
    look_ = look;
    lookSerial_ = serial;
}

void Drawing::Core::SetPaused(bool paused) {
    {
        const std::lock_guard lock(mutex_);
        paused_ = paused;
        stop_.store(paused || quit_);
    }
    wake_.notify_all();
}

void Drawing::Core::Loop() {
    std::unique_ptr<Job> job;
    while (TakeOrder(job)) {
        Step(*job);
        busy.store(false);
    }
}

// Waits for something to do: a new order, or more of the current drawing unless it is
// finished or paused with its first picture and the pause's shown. False when the drawing ends.
bool Drawing::Core::TakeOrder(std::unique_ptr<Job>& job) {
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
        newer_.store(false);
        if (job->order.look >= lookSerial_) {  // else SetLook came after the order
            look_ = job->order.request.density.look;
            lookSerial_ = job->order.look;
        }
        stop_.store(false);
        firstShown_.store(false);
    }
    busy.store(true);
    return true;
}

bool Drawing::Core::PausedWithoutOrder() {
    const std::lock_guard lock(mutex_);
    return paused_ && !pending_ && !quit_;
}

void Drawing::Core::Step(Job& job) {
    if (PausedWithoutOrder() && job.shown) {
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

void Drawing::Core::StepDensity(Job& job) {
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
        paused = PausedWithoutOrder();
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
void Drawing::Core::HandCounts(Job& job, DrawingState state, std::string failure) {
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

// Dots and lines are drawn in order, so they are drawn whole, telling how far they have come
// on the way. A pause or a quit stops them within a chunk, and so does a newer order once the
// steps of a first picture are drawn: what was drawn is shown, and the drawing starts again.
void Drawing::Core::StepWhole(Job& job) {
    render::RenderRequest request = job.order.request;
    request.chunkSteps = kWholeChunkSteps;
    const auto start = Clock::now();
    std::int64_t told = 0;
    request.watcher = [&](std::int64_t done, std::int64_t) {
        if (stop_.load() || (newer_.load() && done >= kFirstSteps)) {
            return false;
        }
        if (done - told >= kProgressSteps) {
            told = done;
            job.stepsDone = done;
            job.seconds = std::chrono::duration<double>(Clock::now() - start).count();
            Hand(job, {}, nullptr, DrawingState::Drawing, {});
        }
        return true;
    };
    render::RenderResult result = render::Render(request);
    job.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    job.stepsDone = result.stepsRun;
    if (result.status == render::RenderResult::Status::Interrupted) {
        const bool paused = PausedWithoutOrder();
        job.shown = job.shown || paused;
        job.pauseShown = paused;
        if (paused || newer_.load()) {
            Hand(job, std::move(result.image), nullptr,
                 paused ? DrawingState::Paused : DrawingState::Drawing, {});
        }
        return;
    }
    job.finished = true;
    Hand(job, std::move(result.image), nullptr,
         result.failure ? DrawingState::Failed : DrawingState::Done,
         result.failure ? run::FailureText(*result.failure) : std::string());
}

void Drawing::Core::Hand(Job& job, gfx::Bitmap image,
                         std::shared_ptr<const render::DensityCounts> counts, DrawingState state,
                         std::string failure) {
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
    const bool progressOnly = picture.image.Empty() && state == DrawingState::Drawing;
    if (!progressOnly) {
        job.shown = true;
        firstShown_.store(true);
        passes.fetch_add(1);
    }
    const std::lock_guard lock(mutex_);
    if (!quit_) {
        deliver_(std::move(picture));
    }
}

}  // namespace explorer
