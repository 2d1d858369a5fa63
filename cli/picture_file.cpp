#include "cli/picture_file.h"

#include <fcntl.h>
#include <cstdint>

#include "render/png_reader.h"
#include "rtl/exceptions.h"
#include "rtl/file_descriptor.h"

namespace cli {

namespace {

// Every byte of the file; false when it cannot be opened or read (a folder cannot be read).
bool ReadWholeFile(const std::string& name, std::string& bytes) {
    rtl::FileDescriptor file(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
    return file.IsOpen() && rtl::ReadAll(file.Get(), bytes) && file.Close();
}

}  // namespace

std::vector<render::PngText> ReadPictureFile(const std::string& name) {
    std::string bytes;
    if (!ReadWholeFile(name, bytes)) {
        throw rtl::EFOpenError(rtl::CannotOpenFileMessage(name));
    }
    return render::ReadPngTexts(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace cli
