// A picture or an animation written in the background by the run library from the options of
// the command line the explorer shows, so that it is byte for byte what that command line
// writes.
#pragma once

#include <atomic>
#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "run/settings/run_options.h"

namespace explorer {

class ExportJob {
  public:
    // The exit status quivvel-render would give and what it would say on standard error.
    using Finished = std::function<void(int status, const std::string& messages)>;

    // Checks `options` together and runs them at once; `finished` is called on the job's
    // thread.
    ExportJob(run::RunOptions options, Finished finished);
    // Cancels the job and waits for it: nothing half-written is left behind.
    ~ExportJob();
    ExportJob(const ExportJob&) = delete;
    ExportJob& operator=(const ExportJob&) = delete;

    // As Ctrl+C does: the job ends soon, writing nothing more.
    void Cancel() noexcept { interrupted_ = 1; }
    // From 0 to 1.
    double Progress() const noexcept;

  private:
    volatile std::sig_atomic_t interrupted_ = 0;
    std::atomic<std::int64_t> done_{0};
    std::atomic<std::int64_t> total_{0};
    std::thread thread_;
};

}  // namespace explorer
