// quivvel-render: the attractor without a display.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli/interrupt.h"
#include "cli/outputs/output.h"
#include "cli/run.h"
#include "rtl/conversions.h"

int main(int argc, char** argv) {
    rtl::SetDecimalSeparator(rtl::LocaleDecimalSeparator());
    const std::vector<std::string> args(argv + 1, argv + argc);
    const cli::CliEnvironment env{std::cout,
                                  std::cerr,
                                  isatty(STDERR_FILENO) == 1,
                                  cli::DescriptorSink(STDOUT_FILENO),
                                  cli::CatchInterrupt(),
                                  {}};
    return cli::RunCli(args, env);
}
