/*
 * Chooses the thread count: a positive jobs option wins, otherwise the hardware's count is used.
 */
#include "cli/settings/run_options.h"

#include <algorithm>
#include <thread>

namespace cli {

std::int32_t ThreadsOf(const CliOptions& options) {
    if (options.jobs > 0) {
        return options.jobs;
    }
    // hardware_concurrency may return 0 when the count is unknown.
    return static_cast<std::int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace cli
