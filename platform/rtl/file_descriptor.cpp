/*
 * Holds a descriptor's closing rules and the loops that move whole buffers through it. A negative
 * number means nothing is held. WriteAll and ReadAll never close what they are given, so a writer
 * needs true from both WriteAll and Close.
 */
#include "rtl/file_descriptor.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace rtl {

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) {
        ::close(fd_);  // only reached where a failure is already being reported, or on reads
    }
}

bool FileDescriptor::Close() noexcept {
    // Cleared before closing, so a second Close or the destructor cannot close the same number
    // again, even after a failure.
    const int fd = std::exchange(fd_, -1);
    return fd >= 0 && ::close(fd) == 0;
}

void FileDescriptor::Reset(int fd) noexcept {
    Close();
    fd_ = fd;
}

bool WriteAll(int fd, const void* data, std::size_t size) noexcept {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A zero return counts as failure too, or the loop could spin without progress.
        if (written <= 0) {
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool ReadAll(int fd, std::string& out, std::size_t limit) {
    char buffer[1 << 16];
    // Tested before each read, so `out` may pass `limit` by up to one buffer; bytes already in it
    // count.
    while (out.size() <= limit) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0) {
            return true;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        out.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

}  // namespace rtl
