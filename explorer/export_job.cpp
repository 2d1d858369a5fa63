#include "explorer/export_job.h"

#include <sstream>
#include <utility>

#include "cli/outputs/output.h"
#include "cli/run.h"

namespace explorer {

ExportJob::ExportJob(std::vector<std::string> arguments, Finished finished)
    : thread_([this, arguments = std::move(arguments), finished = std::move(finished)] {
          std::ostringstream out;
          std::ostringstream err;
          cli::CliEnvironment env{out, err, false, {}, &interrupted_, {}, {}};
          env.progress = [this](std::int64_t done, std::int64_t total) {
              done_.store(done);
              total_.store(total);
          };
          const int status = cli::RunCli(arguments, env);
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
