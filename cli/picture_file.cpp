#include "cli/picture_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "render/png_reader.h"
#include "rtl/exceptions.h"

namespace cli {

namespace {

// Every byte of the file; false when it cannot be opened or read (a folder cannot be read).
bool ReadWholeFile(const std::string& name, std::vector<std::uint8_t>& bytes) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    std::uint8_t buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            const bool complete = got == 0;
            return ::close(fd) == 0 && complete;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
}

}  // namespace

std::vector<render::PngText> ReadPictureFile(const std::string& name) {
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(name, bytes)) {
        throw rtl::EFOpenError(rtl::CannotOpenFileMessage(name));
    }
    return render::ReadPngTexts(bytes.data(), bytes.size());
}

}  // namespace cli
