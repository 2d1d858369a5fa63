/*
 * Gives a writer an open file to fill first and, on request, a name in the same folder that can be
 * renamed over the target. Create tries an unnamed file, and falls back to a named one after
 * clearing out names that dead processes left there. MakeVisible links the unnamed file into the
 * folder chosen by Create, so Create must have succeeded first. The stored path is empty while
 * there is no name to remove; the destructor and Unname rely on that.
 */
#include "files/temp_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <set>

namespace render {

namespace {

constexpr std::string_view kPrefix = ".quivvel-";
constexpr int kNameAttempts = 100;

std::string HostName() {
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') {
        return "localhost";
    }
    std::string name(host);
    for (char& c : name) {
        c = c == '/' ? '_' : c;  // never part of a path
    }
    return name;
}

const std::string& ThisHost() {
    static const std::string host = HostName();
    return host;
}

// Clock, process and counter are mixed so that names rarely meet, even for two calls in the same
// nanosecond. Uniqueness is not promised: callers retry on EEXIST. The value is read as base-62
// digits, lowest first, so 63 would give "BBAAAA".
std::string RandomLetters() {
    static std::atomic<std::uint64_t> counter{0};
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t value = static_cast<std::uint64_t>(now.tv_nsec) ^
                          (static_cast<std::uint64_t>(getpid()) << 32) ^
                          (counter.fetch_add(1) * 0x9E3779B97F4A7C15u);
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string letters;
    for (int i = 0; i < 6; ++i) {
        letters += kLetters[value % 62];
        value /= 62;
    }
    return letters;
}

std::string NamedTemporary(const std::string& folder) {
    return (folder == "/" ? "" : folder) + "/" + std::string(kPrefix) + ThisHost() + "-" +
           std::to_string(getpid()) + "-" + RandomLetters();
}

// Leftovers of killed runs, looked for once per folder and process: a folder of thousands of
// frames is read once, not once a frame.
void RemoveAbandoned(const std::string& folder) {
    static std::mutex mutex;
    static std::set<std::string> swept;
    const std::lock_guard<std::mutex> lock(mutex);
    // The folder is noted before it is opened, so one that cannot be read is not tried again
    // either.
    if (!swept.insert(folder).second) {
        return;
    }
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    while (const dirent* entry = readdir(dir)) {
        if (IsAbandonedTemporary(entry->d_name)) {
            unlinkat(dirfd(dir), entry->d_name, 0);
        }
    }
    closedir(dir);
}

bool TakesNoFile(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

}  // namespace

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // "/a" gives "/", not an empty string; "a/b" gives "a".
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string SystemTemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    // A relative or empty TMPDIR is ignored.
    return folder != nullptr && folder[0] == '/' ? std::string(folder) : std::string("/tmp");
}

bool IsAbandonedTemporary(const std::string& name) {
    if (!name.starts_with(kPrefix)) {
        return false;
    }
    // Parsed from the right because a host name may hold dashes: ".quivvel-my-pc-42-AbCdEf" has
    // its last dash at 17 and the one before at 14, which leaves host "my-pc" and pid 42.
    const std::size_t lettersDash = name.rfind('-');
    if (lettersDash == std::string::npos || lettersDash <= kPrefix.size()) {
        return false;
    }
    const std::size_t pidDash = name.rfind('-', lettersDash - 1);
    if (pidDash == std::string::npos || pidDash < kPrefix.size()) {
        return false;
    }
    const std::string host = name.substr(kPrefix.size(), pidDash - kPrefix.size());
    pid_t pid = 0;
    const char* first = name.data() + pidDash + 1;
    const char* last = name.data() + lettersDash;
    const auto [end, error] = std::from_chars(first, last, pid);
    // A pid means something only on its own host, so names made by other machines in a shared
    // folder are left alone.
    if (error != std::errc() || end != last || pid <= 0 || host != ThisHost()) {
        return false;
    }
    // Signal 0 only asks whether the process exists. EPERM means it runs under another user, so
    // only ESRCH counts as gone.
    return kill(pid, 0) != 0 && errno == ESRCH;
}

Temporary::~Temporary() {
    if (!path_.empty()) {
        ::unlink(path_.c_str());
    }
}

void Temporary::Unname() noexcept {
    if (!path_.empty()) {
        ::unlink(path_.c_str());
        path_.clear();
    }
}

bool Temporary::Create(const std::string& folder) {
    folder_ = folder;
    const int unnamed = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (unnamed >= 0) {
        handle_.Reset(unnamed);
        return true;
    }
    // Returned before any other call can change errno, which PendingFile::Prepare reads to choose
    // writing in place. Other errors, such as EOPNOTSUPP, lead to the named fallback.
    if (TakesNoFile(errno) || errno == ENOENT || errno == ENOTDIR) {
        return false;
    }
    RemoveAbandoned(folder);  // the file system has no unnamed files: names it is
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string path = NamedTemporary(folder);
        // O_EXCL makes a name already taken fail with EEXIST instead of opening someone else's
        // file.
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            handle_.Reset(fd);
            path_ = std::move(path);
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

bool Temporary::MakeVisible() {
    if (!path_.empty()) {
        return true;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(handle_.Get());
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string path = NamedTemporary(folder_);
        // The second form does without /proc but usually needs privilege. Neither replaces an
        // existing name, so the final step over the target is a rename.
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
            linkat(handle_.Get(), "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) {
            path_ = std::move(path);
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

}  // namespace render
