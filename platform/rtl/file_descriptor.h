// Plain POSIX file descriptors with the care every file in the program needs: closed exactly
// once, interrupted calls retried, short writes continued, and every result checked.
#pragma once

#include <cstddef>
#include <limits>
#include <string>

namespace rtl {

// Owns a descriptor; closes it on destruction unless Close() was called, whose result tells
// whether the data reached the file.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd = -1) noexcept : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();

    int Get() const noexcept { return fd_; }
    bool IsOpen() const noexcept { return fd_ >= 0; }
    bool Close() noexcept;
    // Takes `fd`, closing the one held before.
    void Reset(int fd) noexcept;

  private:
    int fd_;
};

// Writes every byte, however many writes it takes; false on an error.
bool WriteAll(int fd, const void* data, std::size_t size) noexcept;

// Appends the bytes up to the end of the file, or stops once `out` holds more than `limit`
// of them; false on a read error.
bool ReadAll(int fd, std::string& out, std::size_t limit = std::numeric_limits<std::size_t>::max());

}  // namespace rtl
