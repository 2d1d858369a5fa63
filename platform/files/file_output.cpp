#include "files/file_output.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <initializer_list>
#include <utility>

#include "rtl/exceptions.h"
#include "rtl/file_descriptor.h"

namespace render {

namespace {

// The kernel gives up on longer symbolic-link chains too.
constexpr int kMaxLinkHops = 40;
// Temporaries are copied to streams and in-place files in blocks of this size.
constexpr std::size_t kCopyBlock = std::size_t{1} << 20;
// How often a pipe that nobody reads yet is tried again.
constexpr long kReaderPollNanoseconds = 20'000'000;

[[noreturn]] void ThrowCannotCreate(const std::string& targetName) {
    throw rtl::EFCreateError(rtl::CannotCreateFileMessage(targetName));
}

[[noreturn]] void ThrowWriteError() {
    throw rtl::EWriteError(std::string(rtl::kStreamWriteError));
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
// create, which realpath() does not give. False when the chain cannot be followed.
bool Resolve(const std::string& name, std::string& path, struct stat& status, bool& exists) {
    path = name;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        if (lstat(path.c_str(), &status) != 0) {
            exists = false;
            return errno == ENOENT;  // a new file; a missing folder shows when it is created
        }
        if (!S_ISLNK(status.st_mode)) {
            exists = true;
            return true;
        }
        std::string link;
        if (!ReadLink(path, link) || link.empty()) {
            return false;
        }
        path = link.front() == '/' ? link : FolderOf(path) + "/" + link;
    }
    return false;
}

// As root open() ignores permission bits, so a file nobody may write is refused here too.
bool IsReadOnly(const std::string& path, const struct stat& status) {
    return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 || (status.st_mode & 0222) == 0;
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

// pwrite until every byte is stored; false on an error.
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

// Every byte of the temporary, from its start, into `sink`; false when one is refused.
bool CopyInto(int from, const ByteSink& sink) {
    std::vector<char> block(kCopyBlock);
    for (off_t offset = 0;;) {
        const ssize_t got = pread(from, block.data(), block.size(), offset);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            return true;
        }
        if (!sink(block.data(), static_cast<std::size_t>(got))) {
            return false;
        }
        offset += got;
    }
}

bool TakesNoFile(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

// Holds SIGINT, SIGTERM and SIGHUP back from the calling thread while it lives.
class SignalsHeld {
  public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            sigaddset(&held, signal);
        }
        pthread_sigmask(SIG_BLOCK, &held, &previous_);
    }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

  private:
    sigset_t previous_{};
};

}  // namespace

PendingFile::PendingFile(std::string targetName) : name_(std::move(targetName)) {
    if (!Resolve(name_, target_, status_, exists_)) {
        ThrowCannotCreate(name_);
    }
    if (exists_ && S_ISDIR(status_.st_mode)) {
        ThrowCannotCreate(name_);
    }
    Prepare();
}

PendingFile::PendingFile(std::string name, ByteSink destination)
    : name_(std::move(name)), way_(Way::Sink), destination_(std::move(destination)) {
    if (!temporary_.Create(SystemTemporaryFolder())) {
        ThrowCannotCreate(name_);
    }
}

PendingFile::~PendingFile() = default;

// Decides the way the bytes reach the target and opens the temporary they wait in.
void PendingFile::Prepare() {
    if (exists_ && !S_ISREG(status_.st_mode)) {
        way_ = Way::Stream;  // devices and pipes cannot be replaced
    } else if (exists_ && IsReadOnly(target_, status_)) {
        ThrowCannotCreate(name_);
    } else if (exists_ && status_.st_nlink > 1) {
        way_ = Way::InPlace;  // a new file would part it from its other names
    }
    if (way_ != Way::Stream && temporary_.Create(FolderOf(target_))) {
        if (way_ == Way::Rename && exists_ && !TakeOwnerAndMode(Descriptor(), status_)) {
            ThrowCannotCreate(name_);
        }
        return;
    }
    if (way_ != Way::Stream && (!exists_ || !TakesNoFile(errno))) {
        ThrowCannotCreate(name_);
    }
    if (way_ == Way::Rename) {
        way_ = Way::InPlace;  // a writable file in a folder that takes no new file
    }
    if (!temporary_.Create(SystemTemporaryFolder())) {
        ThrowCannotCreate(name_);
    }
}

ByteSink PendingFile::Sink() {
    return [this](const void* data, std::size_t size) {
        const bool stored = rtl::WriteAll(Descriptor(), data, size);
        refused_ = refused_ || !stored;
        written_ += stored ? size : 0;
        return stored;
    };
}

PatchAt PendingFile::Patch() {
    // Only over bytes already written: a patch never makes the file longer or leaves a hole.
    return [this](std::uint64_t offset, const void* data, std::size_t size) {
        const bool stored = offset <= written_ && size <= written_ - offset &&
                            PatchAll(Descriptor(), offset, data, size);
        refused_ = refused_ || !stored;
        return stored;
    };
}

void PendingFile::Seal() {
    // The data must be on disk before the old file is given up.
    if (refused_ || (way_ != Way::Sink && way_ != Way::Stream && fsync(Descriptor()) != 0)) {
        ThrowWriteError();
    }
}

void PendingFile::Write(const PatchingWriter& writeBlocks) {
    ByteSink sink = Sink();
    writeBlocks(sink, Patch());
    Seal();
}

void PendingFile::Stage() {
    if (way_ == Way::Rename && !temporary_.MakeVisible()) {
        failed_ = true;
        ThrowCannotCreate(name_);
    }
}

// Streams, sinks and in-place files, from the complete temporary. A regular file written in
// place is emptied first, as a plain create empties it.
void PendingFile::Copy() {
    if (way_ == Way::Sink) {
        failed_ = !CopyInto(Descriptor(), destination_);
        if (failed_) {
            ThrowWriteError();
        }
        return;
    }
    const int truncate = way_ == Way::InPlace ? O_TRUNC : 0;
    rtl::FileDescriptor opened;
    if (way_ != Way::Stream) {
        opened.Reset(open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | truncate));
    }
    rtl::FileDescriptor& file = way_ == Way::Stream ? stream_ : opened;
    failed_ = !file.IsOpen();
    if (failed_) {
        ThrowCannotCreate(name_);
    }
    const int fd = file.Get();
    const ByteSink sink = [fd](const void* data, std::size_t size) {
        return rtl::WriteAll(fd, data, size);
    };
    failed_ =
        !CopyInto(Descriptor(), sink) || (way_ == Way::InPlace && fsync(fd) != 0) || !file.Close();
    if (failed_) {
        ThrowWriteError();
    }
}

// Without O_NONBLOCK, opening a pipe for writing waits in the kernel until a reader comes, and
// no flag of ours is looked at meanwhile.
void PendingFile::OpenStream(const std::function<bool()>& keepWaiting) {
    while (true) {
        const int fd = open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0) {
            stream_.Reset(fd);
            const int flags = fcntl(fd, F_GETFL);
            if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
                failed_ = true;
                ThrowCannotCreate(name_);
            }
            return;
        }
        if (errno != ENXIO && errno != EINTR) {
            failed_ = true;
            ThrowCannotCreate(name_);
        }
        if (keepWaiting && !keepWaiting()) {
            throw CommitStopped();
        }
        const timespec pause{0, kReaderPollNanoseconds};
        nanosleep(&pause, nullptr);
    }
}

void PendingFile::Rename() {
    if (rename(temporary_.Path().c_str(), target_.c_str()) != 0) {
        failed_ = true;
        ThrowCannotCreate(name_);
    }
    temporary_.Released();
}

void CommitTogether(const std::vector<PendingFile*>& files,
                    const std::function<bool()>& keepWaiting) {
    for (PendingFile* file : files) {
        if (file->way_ == PendingFile::Way::Stream) {
            file->OpenStream(keepWaiting);
        }
    }
    const SignalsHeld held;
    try {
        for (PendingFile* file : files) {
            file->Stage();
        }
        for (PendingFile* file : files) {
            if (file->way_ != PendingFile::Way::Rename) {
                file->Copy();
            }
        }
        for (PendingFile* file : files) {
            if (file->way_ == PendingFile::Way::Rename) {
                file->Rename();
            }
        }
    } catch (...) {
        // The names given for the renames go at once, not when the files are dropped.
        for (PendingFile* file : files) {
            file->temporary_.Unname();
        }
        throw;
    }
}

void WriteFileSafelyPatched(const std::string& targetName, const PatchingWriter& writeBlocks) {
    PendingFile file(targetName);
    file.Write(writeBlocks);
    CommitTogether({&file});
}

void WriteFileSafely(const std::string& targetName,
                     const std::function<void(ByteSink&)>& writeBlocks) {
    WriteFileSafelyPatched(targetName,
                           [&writeBlocks](ByteSink& sink, const PatchAt&) { writeBlocks(sink); });
}

bool SameFile(const std::string& first, const std::string& second) {
    std::string paths[2];
    struct stat status[2]{};
    bool exists[2] = {};
    if (!Resolve(first, paths[0], status[0], exists[0]) ||
        !Resolve(second, paths[1], status[1], exists[1])) {
        return false;
    }
    if (exists[0] && exists[1]) {
        return status[0].st_dev == status[1].st_dev && status[0].st_ino == status[1].st_ino;
    }
    if (exists[0] != exists[1]) {
        return false;
    }
    // Two new names: one file when they name one entry of one folder.
    const auto leaf = [](const std::string& path) { return path.substr(path.rfind('/') + 1); };
    struct stat folders[2]{};
    return leaf(paths[0]) == leaf(paths[1]) && stat(FolderOf(paths[0]).c_str(), &folders[0]) == 0 &&
           stat(FolderOf(paths[1]).c_str(), &folders[1]) == 0 &&
           folders[0].st_dev == folders[1].st_dev && folders[0].st_ino == folders[1].st_ino;
}

}  // namespace render
