// Temporary files that a killed process cannot leave in view: unnamed (O_TMPFILE) where the
// file system has them, else named .quivvel-HOST-PID-XXXXXX, which a later run on the same
// host removes once that process is gone.
#pragma once

#include <string>

#include "rtl/file_descriptor.h"

namespace render {

// A temporary open for reading and writing. Removed on destruction unless it was given a
// name with MakeVisible and that name was then moved away.
class Temporary {
  public:
    Temporary() = default;
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    ~Temporary();

    int Descriptor() const noexcept { return handle_.Get(); }
    const std::string& Folder() const noexcept { return folder_; }
    // The name it has in its folder; empty while it has none.
    const std::string& Path() const noexcept { return path_; }

    // Opens a new temporary in `folder` with mode 0666 less the umask. False, with errno
    // set, when the folder takes no new file.
    bool Create(const std::string& folder);
    // Gives an unnamed temporary a name of the named kind in its folder; false on failure.
    bool MakeVisible();
    // The named file was moved away: nothing to remove.
    void Released() noexcept { path_.clear(); }
    // Removes the name now, if it has one; the data stays readable until destruction.
    void Unname() noexcept;

  private:
    rtl::FileDescriptor handle_;
    std::string folder_;
    std::string path_;
};

// The folder a file name is in: "." for a bare name.
std::string FolderOf(const std::string& path);

// The system's folder for temporaries: TMPDIR when set, else /tmp.
std::string SystemTemporaryFolder();

// True for a named temporary left in `folder` by a process of this host that no longer runs;
// `name` is a bare file name.
bool IsAbandonedTemporary(const std::string& name);

}  // namespace render
