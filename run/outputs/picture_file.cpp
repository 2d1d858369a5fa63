#include "run/outputs/picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>

#include "render/pictures/svg_reader.h"
#include "render/png/png_reader.h"
#include "rtl/exceptions.h"
#include "rtl/file_descriptor.h"

namespace run {

namespace {

[[noreturn]] void Refuse(const std::string& name, const std::string& why) {
    throw rtl::EFOpenError("'" + name + "' " + why);
}

// Every byte of a regular file (a folder cannot be opened as one) of at most kMostPictureFileBytes.
// Opened without waiting, so that a pipe nobody writes is refused at once instead of blocking the
// run.
std::string ReadWholeFile(const std::string& name) {
    rtl::FileDescriptor file(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat status {};
    if (!file.IsOpen() || fstat(file.Get(), &status) != 0) {
        throw rtl::EFOpenError(rtl::CannotOpenFileMessage(name));
    }
    if (S_ISDIR(status.st_mode)) {
        throw rtl::EFOpenError(rtl::CannotOpenFileMessage(name));
    }
    if (!S_ISREG(status.st_mode)) {
        Refuse(name, "is not a regular file; give a picture file");
    }
    if (static_cast<std::uint64_t>(status.st_size) > kMostPictureFileBytes) {
        Refuse(name,
               "is larger than 64 MiB, more than any picture with settings quivvel-render "
               "reads");
    }
    std::string bytes;
    if (!rtl::ReadAll(file.Get(), bytes, kMostPictureFileBytes) || !file.Close()) {
        throw rtl::EFOpenError(rtl::CannotOpenFileMessage(name));
    }
    if (bytes.size() > kMostPictureFileBytes) {
        Refuse(name, "grew larger than 64 MiB while it was read");
    }
    return bytes;
}

}  // namespace

std::vector<render::PngText> ReadPictureFile(const std::string& name) {
    const std::string bytes = ReadWholeFile(name);
    // An SVG starts with its XML declaration or its <svg> tag; anything else is read as a PNG,
    // which says so when it is not one.
    if (bytes.starts_with("<")) {
        return render::ReadSvgTexts(bytes);
    }
    return render::ReadPngTexts(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace run
