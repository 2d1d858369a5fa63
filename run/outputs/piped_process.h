// Another program run beside quivvel-render with its standard input fed from a pipe: how a
// video reaches ffmpeg. The program is started without a shell, so no argument (a file name
// above all) is ever interpreted as shell syntax.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace run {

// Asked between waits: false gives up on the process.
using KeepWaiting = std::function<bool()>;

// The file that `name` runs from, searched along `searchPath` (PATH's value: folders between
// colons, an empty one being the current folder) as a shell searches it; nullopt when no folder
// holds an executable regular file of that name. A name with a "/" is taken as it stands.
std::optional<std::string> FindProgram(std::string_view name, std::string_view searchPath);

// "exit status 3" or "signal 9", from a waitpid status.
std::string EndText(int waitStatus);

// Where the program finds the descriptor passed to it.
inline constexpr int kPassedDescriptor = 3;

class ProcessError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class PipedProcess {
  public:
    // Starts the program at `path` with `args` (args[0] is the name it is given) in a process
    // group of its own, so that Ctrl+C reaches only quivvel-render, which then decides its end.
    // Its standard output goes to /dev/null, its standard error is ours; `passed`, when not
    // -1, is its descriptor 3 (kPassedDescriptor). Throws ProcessError.
    PipedProcess(const std::string& path, const std::vector<std::string>& args, int passed = -1);
    PipedProcess(const PipedProcess&) = delete;
    PipedProcess& operator=(const PipedProcess&) = delete;
    // A process still running is killed and waited for.
    ~PipedProcess();

    enum class Sent { All, Stopped, InputClosed };
    // Writes every byte into the program's input, asking `keepWaiting` whenever the pipe is
    // full: Stopped when it says no. InputClosed when the program no longer reads (it ended);
    // the SIGPIPE of that write is taken, so it never ends quivvel-render.
    Sent Write(const void* data, std::size_t size, const KeepWaiting& keepWaiting);

    // Closes the program's input and waits for it to end: its waitpid status, or nullopt when
    // `keepWaiting` said no first, in which case the program has been killed.
    std::optional<int> Finish(const KeepWaiting& keepWaiting);

    // Closes the input, kills the program's process group and waits for the program.
    void Kill() noexcept;

  private:
    void CloseInput() noexcept;

    pid_t pid_ = -1;
    int input_ = -1;
};

}  // namespace run
