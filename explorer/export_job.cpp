#include "explorer/export_job.h"

#include <memory>
#include <sstream>
#include <utility>

#include "run/option_reader.h"
#include "run/run.h"

namespace explorer {

namespace {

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
    : thread_([this, options = std::move(options), finished = std::move(finished)]() mutable {
          std::ostringstream err;
          const run::RunEnvironment env{err, {}, &interrupted_, [this](std::string_view) {
                                            return std::make_unique<ProgressCounter>(done_, total_);
                                        }};
          int status = run::kExitUsage;
          try {
              status = run::Run(run::CheckedOptions(std::move(options)), env);
          } catch (const run::UsageError& error) {
              run::Complain(env) << error.what() << "\n";
          }
          finished(status, err.str());
      }) {}

ExportJob::~ExportJob() {
    Cancel();
    thread_.join();
}

double ExportJob::Progress() const noexcept {
    const std::int64_t total = total_.load();
    return total > 0 ? static_cast<double>(done_.load()) / static_cast<double>(total) : 0.0;
}

}  // namespace explorer
