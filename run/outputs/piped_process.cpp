/*
 * Spawns a program with a pipe as its standard input, pushes bytes through that pipe and reaps the
 * program. The constructor sets the two values the other methods share: pid_ is above 0 while the
 * process is still to be waited for, and input_ is 0 or more while the pipe's write end is open.
 * Write needs only the input; Finish closes it and polls for the end; Kill closes it and ends the
 * process by force. Both values go back to -1 once used up, so Finish, Kill and the destructor can
 * follow one another without closing or waiting twice.
 */
#include "run/outputs/piped_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "rtl/file_descriptor.h"

extern char** environ;

namespace run {

namespace {

// How long one wait for the pipe or the process lasts before `keepWaiting` is asked again.
constexpr int kPollMilliseconds = 50;
// A larger pipe lets a whole row band go across per wakeup of the reader.
constexpr int kPipeBytes = 1 << 20;

bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    // stat follows symbolic links, so a link to an executable counts. S_ISREG rules out folders,
    // which carry execute permission too.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

// A write into a pipe whose reader has gone raises SIGPIPE at the writing thread, which would
// end the process. While this lives the signal is held back for the calling thread; the one a
// write raised is then taken before the thread's mask is given back.
class PipeSignalHeld {
  public:
    PipeSignalHeld() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
    }
    PipeSignalHeld(const PipeSignalHeld&) = delete;
    PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;
    ~PipeSignalHeld() {
        sigset_t pending;
        // If the caller had SIGPIPE blocked already, a pending one may be its own and is left
        // alone. Otherwise it has to be consumed before the old mask returns, or it would be
        // delivered as soon as it is unblocked.
        if (!sigismember(&previous_, SIGPIPE) && sigpending(&pending) == 0 &&
            sigismember(&pending, SIGPIPE)) {
            // The zero timeout makes this a check, not a wait.
            const timespec now{};
            sigtimedwait(&pipe_, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }

  private:
    sigset_t pipe_{};
    sigset_t previous_{};
};

// posix_spawn's attribute and file-action objects, released however the start ends.
struct SpawnSetup {
    posix_spawn_file_actions_t actions{};
    posix_spawnattr_t attributes{};
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

}  // namespace

std::optional<std::string> FindProgram(std::string_view name, std::string_view searchPath) {
    if (name.empty()) {
        return std::nullopt;
    }
    if (name.find('/') != std::string_view::npos) {
        const std::string path(name);
        return IsExecutableFile(path) ? std::optional<std::string>(path) : std::nullopt;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t colon = searchPath.find(':', start);
        // On the last folder colon is npos, and substr cuts the oversized count at the end of the
        // string. "/usr/bin::/bin" is tried as "/usr/bin", "." and "/bin"; an empty search path is
        // one empty folder, so only "./name" is tried.
        const std::string_view folder = searchPath.substr(start, colon - start);
        const std::string path =
            (folder.empty() ? std::string(".") : std::string(folder)) + "/" + std::string(name);
        if (IsExecutableFile(path)) {
            return path;
        }
        if (colon == std::string_view::npos) {
            return std::nullopt;
        }
        start = colon + 1;
    }
}

std::string EndText(int waitStatus) {
    if (WIFSIGNALED(waitStatus)) {
        return "signal " + std::to_string(WTERMSIG(waitStatus));
    }
    return "exit status " + std::to_string(WEXITSTATUS(waitStatus));
}

PipedProcess::PipedProcess(const std::string& path, const std::vector<std::string>& args,
                           int passed) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        throw ProcessError("cannot make a pipe for " + path + ": " + std::strerror(errno));
    }
    fcntl(ends[1], F_SETPIPE_SZ, kPipeBytes);  // a smaller pipe only costs wakeups

    SpawnSetup setup;
    // The file actions run in the child in the order they are added. The pipe's read end is copied
    // to standard input before kPassedDescriptor is overwritten, so it does not matter if the pipe
    // itself was given that number.
    posix_spawn_file_actions_adddup2(&setup.actions, ends[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // dup2 onto itself would keep close-on-exec: a copy elsewhere first.
    rtl::FileDescriptor moved(passed == kPassedDescriptor ? fcntl(passed, F_DUPFD_CLOEXEC, 10)
                                                          : -1);
    if (passed >= 0) {
        posix_spawn_file_actions_adddup2(&setup.actions, moved.IsOpen() ? moved.Get() : passed,
                                         kPassedDescriptor);
    }
    // The signal mask and ignored signals survive an exec. The child therefore starts with nothing
    // blocked, and with SIGPIPE and SIGINT at their defaults, whatever this process has set for
    // itself.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    // Group 0 means a new group whose id is the child's own pid, which is what lets Kill address
    // the group as -pid_.
    posix_spawnattr_setpgroup(&setup.attributes, 0);
    posix_spawnattr_setflags(
        &setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    const int started =
        posix_spawn(&pid_, path.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
    // Only the child may hold the read end. Were it left open here, a write after the child's
    // death would find a reader still present and never report a closed pipe.
    close(ends[0]);
    // posix_spawn returns the error number instead of setting errno. The destructor does not run
    // when a constructor throws, so the write end is closed by hand.
    if (started != 0) {
        close(ends[1]);
        pid_ = -1;
        throw ProcessError("cannot start " + path + ": " + std::strerror(started));
    }
    input_ = ends[1];
    // Full pipes are waited for with poll, so that a stop is heard while the reader lags.
    fcntl(input_, F_SETFL, fcntl(input_, F_GETFL) | O_NONBLOCK);
}

PipedProcess::~PipedProcess() {
    Kill();
}

PipedProcess::Sent PipedProcess::Write(const void* data, std::size_t size,
                                       const KeepWaiting& keepWaiting) {
    if (input_ < 0) {
        return Sent::InputClosed;
    }
    const PipeSignalHeld held;
    const auto* bytes = static_cast<const char*>(data);
    // A write may take only part of the bytes, so the loop moves on by what was accepted. After
    // Stopped, some of the data may already have gone across, and the caller is not told how much.
    while (size > 0) {
        const ssize_t written = ::write(input_, bytes, size);
        if (written > 0) {
            bytes += written;
            size -= static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (keepWaiting && !keepWaiting()) {
                return Sent::Stopped;
            }
            // The result is not needed: the next write tells whether there is room. If the reader
            // goes away poll returns early, and that write then ends in InputClosed.
            pollfd ready{input_, POLLOUT, 0};
            poll(&ready, 1, kPollMilliseconds);
            continue;
        }
        return Sent::InputClosed;
    }
    return Sent::All;
}

std::optional<int> PipedProcess::Finish(const KeepWaiting& keepWaiting) {
    CloseInput();
    while (pid_ > 0) {
        int status = 0;
        // The status is asked for before keepWaiting, so a process that has already ended gives
        // its status even when a stop was requested.
        const pid_t ended = waitpid(pid_, &status, WNOHANG);
        if (ended == pid_) {
            // Once reaped, the pid may be given to an unrelated process, so it is forgotten before
            // Kill could signal it.
            pid_ = -1;
            return status;
        }
        if (ended < 0 && errno != EINTR) {
            pid_ = -1;
            throw ProcessError(std::string("cannot wait for the process: ") + std::strerror(errno));
        }
        if (keepWaiting && !keepWaiting()) {
            Kill();
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMilliseconds / 5));
    }
    return std::nullopt;
}

void PipedProcess::Kill() noexcept {
    CloseInput();
    if (pid_ > 0) {
        // Its own group: whatever it started goes with it.
        if (::kill(-pid_, SIGKILL) != 0) {
            ::kill(pid_, SIGKILL);
        }
        int status = 0;
        // SIGKILL cannot be caught, so this wait needs no keepWaiting; it is repeated only when a
        // signal interrupts it.
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
}

void PipedProcess::CloseInput() noexcept {
    if (input_ >= 0) {
        close(input_);
        input_ = -1;
    }
}

}  // namespace run
