/*
 * Runs one export on a worker thread and hands its exit status and messages to a callback. The
 * thread holds its own reference to Shared, so it can outlive the job object. Progress and
 * cancelling pass through Shared without a lock, while the mutex orders the callback against the
 * destructor.
 */
#include "explorer/export_job.h"

#include <chrono>
#include <sstream>
#include <utility>

#include "run/option_reader.h"
#include "run/run.h"

namespace explorer {

namespace {

// How long closing waits for the job before leaving it to end on its own.
constexpr std::chrono::milliseconds kPatience{300};

// Keeps how far the run has come for the window's progress dialog to read.
class ProgressCounter final : public run::ProgressDisplay {
  public:
    ProgressCounter(std::atomic<std::int64_t>& done, std::atomic<std::int64_t>& total)
        : done_(done), total_(total) {}
    void Update(std::int64_t done, std::int64_t total, double) override {
        done_.store(done);
        total_.store(total);
    }
    void Finish() override {}

  private:
    std::atomic<std::int64_t>& done_;
    std::atomic<std::int64_t>& total_;
};

}  // namespace

ExportJob::ExportJob(run::RunOptions options, Finished finished)
    : shared_(std::make_shared<Shared>()) {
    thread_ = std::make_unique<WorkerThread>(
        [shared = shared_, options = std::move(options), finished = std::move(finished)]() mutable {
            std::ostringstream err;
            const run::RunEnvironment env{
                err, {}, &shared->interrupted, [shared](std::string_view) {
                    return std::make_unique<ProgressCounter>(shared->done, shared->total);
                }};
            // A UsageError from the checks skips the assignment below, so this is the status
            // reported.
            int status = run::kExitUsage;
            try {
                status = run::Run(run::CheckedOptions(std::move(options)), env);
            } catch (const run::UsageError& error) {
                run::Complain(env) << error.what() << "\n";
            }
            // Held during the callback, so the destructor waits for a callback already running.
            // The callback must therefore not destroy the job itself, as that would lock the same
            // mutex again.
            const std::lock_guard lock(shared->mutex);
            if (!shared->abandoned) {
                finished(status, err.str());
            }
        });
}

ExportJob::~ExportJob() {
    // Cancelling comes first, so that the run is already ending when the wait begins.
    Cancel();
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->abandoned = true;
    }
    thread_->JoinWithin(kPatience);
}

double ExportJob::Progress() const noexcept {
    const std::int64_t total = shared_->total.load();
    // The total is 0 until the first update, which reads as no progress; 30 of 120 gives 0.25.
    return total > 0 ? static_cast<double>(shared_->done.load()) / static_cast<double>(total) : 0.0;
}

}  // namespace explorer
