#include "render/pictures/file_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "rtl/exceptions.h"
#include "rtl/file_descriptor.h"

namespace render {

namespace {

// The kernel gives up on longer symbolic-link chains too.
constexpr int kMaxLinkHops = 40;
constexpr int kTempNameAttempts = 100;

[[noreturn]] void ThrowCannotCreate(const std::string& targetName) {
    throw rtl::EFCreateError(rtl::CannotCreateFileMessage(targetName));
}

[[noreturn]] void ThrowWriteError() {
    throw rtl::EWriteError(std::string(rtl::kStreamWriteError));
}

// What the name finally refers to once every symbolic link has been followed.
struct Target {
    std::string path;
    bool exists = false;
    struct stat status {};
};

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The text of a symbolic link; false when it cannot be read.
bool ReadLink(const std::string& path, std::string& text) {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0) {
            return false;
        }
        if (static_cast<std::size_t>(length) < buffer.size()) {
            text.assign(buffer.data(), static_cast<std::size_t>(length));
            return true;
        }
        buffer.resize(buffer.size() * 2);  // possibly cut short: try again with more room
    }
}

// Follows the link chain by hand because a dangling link must still lead to the name to
// create, which realpath() does not give.
Target ResolveTarget(const std::string& targetName) {
    Target target{targetName};
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        if (lstat(target.path.c_str(), &target.status) != 0) {
            if (errno != ENOENT) {
                ThrowCannotCreate(targetName);
            }
            return target;  // a new file; a missing folder shows when it is created
        }
        if (!S_ISLNK(target.status.st_mode)) {
            target.exists = true;
            return target;
        }
        std::string link;
        if (!ReadLink(target.path, link) || link.empty()) {
            ThrowCannotCreate(targetName);
        }
        target.path = link.front() == '/' ? link : FolderOf(target.path) + "/" + link;
    }
    ThrowCannotCreate(targetName);
}

// As root open() ignores permission bits, so a file nobody may write is refused here too.
bool IsReadOnly(const Target& target) {
    return faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0 ||
           (target.status.st_mode & 0222) == 0;
}

// A temporary file that is removed unless it was moved into place.
class TempFile {
  public:
    TempFile(std::string path, int fd) : path_(std::move(path)), handle_(fd) {}
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (!kept_) {
            ::unlink(path_.c_str());
        }
    }
    const std::string& Path() const noexcept { return path_; }
    rtl::FileDescriptor& Handle() noexcept { return handle_; }
    void Keep() noexcept { kept_ = true; }

  private:
    std::string path_;
    rtl::FileDescriptor handle_;
    bool kept_ = false;
};

// Short names: a target name near the length limit must still leave room for the temporary
// one. Uniqueness comes from O_EXCL; the letters only need to differ between tries.
std::string TempName(const std::string& folder) {
    static std::atomic<std::uint64_t> counter{0};
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t value = static_cast<std::uint64_t>(now.tv_nsec) ^
                          (static_cast<std::uint64_t>(getpid()) << 32) ^
                          (counter.fetch_add(1) * 0x9E3779B97F4A7C15u);
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = folder + "/.quivvel-";
    for (int i = 0; i < 6; ++i) {
        name += kLetters[value % 62];
        value /= 62;
    }
    return name;
}

// Created with mode 0666 so that the umask (and a default ACL) shape a new file exactly as
// they would a plain create. Null when the folder takes no new file (no right to write in
// it, a read-only file system); other failures throw.
std::unique_ptr<TempFile> CreateTempBeside(const Target& target, const std::string& targetName) {
    const std::string folder = FolderOf(target.path);
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
        std::string path = TempName(folder);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            return std::make_unique<TempFile>(std::move(path), fd);
        }
        if (errno == EACCES || errno == EPERM || errno == EROFS) {
            return nullptr;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    ThrowCannotCreate(targetName);
}

// The replacement takes the replaced file's owner and group where the process may give them
// (as root, or the group where it is one of the user's), then its permission bits, which a
// change of owner can clear.
bool TakeOwnerAndMode(int fd, const struct stat& replaced) {
    if (fchown(fd, replaced.st_uid, replaced.st_gid) != 0 &&
        fchown(fd, static_cast<uid_t>(-1), replaced.st_gid) != 0) {
        // Not ours to give: the file is the process's own, as any new file would be.
    }
    return fchmod(fd, replaced.st_mode & 07777) == 0;
}

using PatchingWriter = std::function<void(ByteSink&, const PatchAt&)>;

// pwrite until every byte is stored; false on an error, ESPIPE included.
bool PatchAll(int fd, std::uint64_t offset, const void* data, std::size_t size) noexcept {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t stored = pwrite(fd, bytes, size, static_cast<off_t>(offset));
        if (stored < 0 && errno == EINTR) {
            continue;
        }
        if (stored <= 0) {
            return false;
        }
        bytes += stored;
        size -= static_cast<std::size_t>(stored);
        offset += static_cast<std::uint64_t>(stored);
    }
    return true;
}

// A block that cannot be stored whole is a failure, and so is a patch that cannot be.
void WriteBlocksTo(int fd, const PatchingWriter& writeBlocks) {
    bool failed = false;
    std::uint64_t written = 0;
    ByteSink sink = [fd, &failed, &written](const void* data, std::size_t size) {
        const bool stored = rtl::WriteAll(fd, data, size);
        failed = failed || !stored;
        written += stored ? size : 0;
        return stored;
    };
    // Only over bytes already written: a patch never makes the file longer or leaves a hole.
    const PatchAt patch = [fd, &failed, &written](std::uint64_t offset, const void* data,
                                                  std::size_t size) {
        const bool stored =
            offset <= written && size <= written - offset && PatchAll(fd, offset, data, size);
        failed = failed || !stored;
        return stored;
    };
    writeBlocks(sink, patch);
    if (failed) {
        ThrowWriteError();  // even when the writer ignored the refusal
    }
}

// Devices and pipes cannot be replaced: they take the bytes as they come. A regular file
// written this way is emptied first, as a plain create empties it.
void WriteDirectly(const Target& target, const std::string& targetName,
                   const PatchingWriter& writeBlocks) {
    const int truncate = S_ISREG(target.status.st_mode) ? O_TRUNC : 0;
    rtl::FileDescriptor file(open(target.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | truncate));
    if (file.Get() < 0) {
        ThrowCannotCreate(targetName);
    }
    WriteBlocksTo(file.Get(), writeBlocks);
    if (!file.Close()) {
        ThrowWriteError();
    }
}

// A regular file: written beside and moved into place, so a failure keeps the earlier file.
// Two cases are written in place instead, as a plain create writes: a file that other hard
// links also name (a new file would part it from them), and a writable file in a folder that
// takes no new file.
void WriteRegularFile(const Target& target, const std::string& targetName,
                      const PatchingWriter& writeBlocks) {
    if (target.exists && IsReadOnly(target)) {
        ThrowCannotCreate(targetName);
    }
    if (target.exists && target.status.st_nlink > 1) {
        WriteDirectly(target, targetName, writeBlocks);
        return;
    }
    const std::unique_ptr<TempFile> temp = CreateTempBeside(target, targetName);
    if (!temp) {
        if (!target.exists) {
            ThrowCannotCreate(targetName);
        }
        WriteDirectly(target, targetName, writeBlocks);
        return;
    }
    const int fd = temp->Handle().Get();
    if (target.exists && !TakeOwnerAndMode(fd, target.status)) {
        ThrowCannotCreate(targetName);
    }
    WriteBlocksTo(fd, writeBlocks);
    // The data must be on disk before the old file is given up.
    if (fsync(fd) != 0 || !temp->Handle().Close()) {
        ThrowWriteError();
    }
    if (rename(temp->Path().c_str(), target.path.c_str()) != 0) {
        ThrowCannotCreate(targetName);
    }
    temp->Keep();
}

}  // namespace

void WriteFileSafelyPatched(const std::string& targetName, const PatchingWriter& writeBlocks) {
    const Target target = ResolveTarget(targetName);
    if (!target.exists || S_ISREG(target.status.st_mode)) {
        WriteRegularFile(target, targetName, writeBlocks);
    } else if (S_ISDIR(target.status.st_mode)) {
        ThrowCannotCreate(targetName);
    } else {
        WriteDirectly(target, targetName, writeBlocks);
    }
}

void WriteFileSafely(const std::string& targetName,
                     const std::function<void(ByteSink&)>& writeBlocks) {
    WriteFileSafelyPatched(targetName,
                           [&writeBlocks](ByteSink& sink, const PatchAt&) { writeBlocks(sink); });
}

}  // namespace render
