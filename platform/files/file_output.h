// Writing files so that a failure or a signal never costs the user an earlier file of the same
// name, and so that several files of one result appear together or not at all.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files/byte_sink.h"
#include "files/temp_file.h"
#include "rtl/exceptions.h"
#include "rtl/file_descriptor.h"

namespace render {

// Stores `size` bytes at `offset` of the file being written, over bytes the sink has already
// taken; false when they cannot be stored there (past the bytes written so far).
using PatchAt = std::function<bool(std::uint64_t offset, const void* data, std::size_t size)>;

using PatchingWriter = std::function<void(ByteSink&, const PatchAt&)>;

// One output: its bytes go into a temporary first, and reach the target only when committed.
//
// A symbolic link is followed to the file it names. A regular file (new, or an existing one,
// which keeps its permission bits and, where the process may give them, its owner and group)
// is written into a temporary beside it and renamed over it. Two existing files are written in
// place instead, as a plain create writes them, but only from a complete temporary: one that
// other hard links also name (the temporary beside it), and a writable one in a folder where
// no file can be created (the temporary in the system's folder). A device or a pipe, and a
// sink, take a complete temporary's bytes as they come.
class PendingFile {
  public:
    // Throws EFCreateError "Cannot create file <targetName>" when the file cannot be made
    // (missing folder, no right to write, a read-only file, a folder, a name too long).
    explicit PendingFile(std::string targetName);
    // For a destination that is a stream of bytes (standard output); `name` is for messages.
    PendingFile(std::string name, ByteSink destination);
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile();

    const std::string& Name() const noexcept { return name_; }
    // The temporary, for a program that writes it through /proc/self/fd.
    int Descriptor() const noexcept { return temporary_.Descriptor(); }

    // Each block is stored whole or the file fails; a patch only over bytes already written.
    ByteSink Sink();
    PatchAt Patch();
    // After the last block: EWriteError "Stream write error" when a block or a patch was
    // refused, even if the writer ignored the refusal, or the data cannot reach the disk.
    void Seal();
    // Sink, Patch and Seal for one writer. Exceptions from `writeBlocks` pass through.
    void Write(const PatchingWriter& writeBlocks);

    // True once this file's part of a commit failed.
    bool Failed() const noexcept { return failed_; }

  private:
    enum class Way { Rename, InPlace, Stream, Sink };
    friend void CommitTogether(const std::vector<PendingFile*>& files,
                               const std::function<bool()>& keepWaiting);
    void Prepare();
    void OpenStream(const std::function<bool()>& keepWaiting);
    void Stage();
    void Copy();
    void Rename();

    std::string name_;
    std::string target_;
    struct stat status_ {};
    bool exists_ = false;
    Way way_ = Way::Rename;
    ByteSink destination_;
    rtl::FileDescriptor stream_;  // a pipe or device target, opened before the commit
    Temporary temporary_;
    std::uint64_t written_ = 0;
    bool refused_ = false;
    bool failed_ = false;
};

// Puts every sealed file in place, or none that replaces a file: names for every temporary
// first, then the bytes for streams and in-place files, then the renames. SIGINT, SIGTERM and
// SIGHUP wait until the commit is over, so a file written in place is never left cut short by
// them. Throws as the constructor and Seal do; the failing file says Failed().
//
// A pipe or device target is opened first, with the signals free: a pipe nobody reads yet is
// tried again every few milliseconds, for as long as `keepWaiting` says so (always, when it is
// empty); when it says no, CommitStopped is thrown and nothing is written anywhere.
void CommitTogether(const std::vector<PendingFile*>& files,
                    const std::function<bool()>& keepWaiting = {});

// The wait for a reader of a pipe was given up on request.
class CommitStopped : public rtl::Exception {
  public:
    CommitStopped() : rtl::Exception("stopped while waiting for a reader") {}
};

// Writes the blocks that `writeBlocks` hands to its sink into `targetName` as one
// PendingFile committed alone.
void WriteFileSafely(const std::string& targetName,
                     const std::function<void(ByteSink&)>& writeBlocks);

// WriteFileSafely for formats whose header holds counts known only once the data is written
// (an .npy array's shape, a PLY file's element counts): `writeBlocks` may also rewrite bytes
// already written through `patch`, typically the header at offset 0 with one of the same
// length. A patch that cannot be stored is a write failure, EWriteError, like a refused block.
void WriteFileSafelyPatched(const std::string& targetName, const PatchingWriter& writeBlocks);

// True when two names write one file: the same path, a link to the other, or another hard link
// of the same file. Names that cannot be resolved are taken as different.
bool SameFile(const std::string& first, const std::string& second);

}  // namespace render
