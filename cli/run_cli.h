// quivvel-render from its arguments to its exit status, with the process's streams passed
// in so that tests can run it in place.
#pragma once

#include <csignal>
#include <ostream>
#include <string>
#include <vector>

#include "files/byte_sink.h"
#include "run/option_reader.h"

namespace cli {

struct CliEnvironment {
    std::ostream& out;  // --help, --version
    std::ostream& err;  // messages and the progress bar
    bool errIsTerminal = false;
    render::ByteSink standardOutput;  // the image for "-o -"
    // Set by Ctrl+C, SIGTERM or SIGHUP: to the exit status they ask for, or any other value
    // for Ctrl+C's.
    const volatile std::sig_atomic_t* interrupted = nullptr;
    run::PictureReader readPicture;  // for --from; ReadPictureFile when empty
};

// The current decimal separator is the one default texts are written with.
int RunCli(const std::vector<std::string>& args, const CliEnvironment& env);

}  // namespace cli
