// A picture or an animation written in the background by the run library from the options of
// the command line the explorer shows, so that it is byte for byte what that command line
// writes.
#pragma once

#include <atomic>
#include <csignal>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "explorer/worker_thread.h"
#include "run/settings/run_options.h"

namespace explorer {

class ExportJob {
  public:
    // The exit status quivvel-render would give and what it would say on standard error.
    using Finished = std::function<void(int status, const std::string& messages)>;

    // Checks `options` together and runs them at once; `finished` is called on the job's
    // thread, unless the job was abandoned first.
    ExportJob(run::RunOptions options, Finished finished);
    // Cancels the job and waits a moment for it: a job that has not ended by then is left to
    // end on its own, writing nothing more and calling nothing (a killed run leaves no file
    // half-written either).
    ~ExportJob();
    ExportJob(const ExportJob&) = delete;
    ExportJob& operator=(const ExportJob&) = delete;

    // As Ctrl+C does: the job ends soon, writing nothing more.
    void Cancel() noexcept { shared_->interrupted = 1; }
    // From 0 to 1.
    double Progress() const noexcept;

  private:
    // What the job's thread uses, which it owns with the job.
    struct Shared {
        volatile std::sig_atomic_t interrupted = 0;
        std::atomic<std::int64_t> done{0};
        std::atomic<std::int64_t> total{0};
        std::mutex mutex;
        bool abandoned = false;  // under `mutex`: finished is no longer called
    };
    std::shared_ptr<Shared> shared_;
    std::unique_ptr<WorkerThread> thread_;
};

}  // namespace explorer
