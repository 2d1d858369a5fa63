// quivvel-render: the attractor without a display.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli/interrupt.h"
#include "cli/run_cli.h"
#include "rtl/conversions.h"
#include "run/outputs/output.h"

int main(int argc, char** argv) {
    // The separator is global to the conversions, so it is set before RunCli gets the arguments.
    rtl::SetDecimalSeparator(rtl::LocaleDecimalSeparator());
    const std::vector<std::string> args(argv + 1, argv + argc);
    // The terminal test is on standard error, where messages and progress go, since standard
    // output may be carrying the picture.
    const cli::CliEnvironment env{std::cout,
                                  std::cerr,
                                  isatty(STDERR_FILENO) == 1,
                                  run::DescriptorSink(STDOUT_FILENO),
                                  cli::CatchInterrupt(),
                                  {}};
    return cli::RunCli(args, env);
}
