#include "cli/outputs/picture_file.h"

#include <fcntl.h>
#include <cstdint>

#include "render/png_reader.h"
#include "render/svg_writer.h"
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
    // An SVG starts with its XML declaration or its <svg> tag; anything else is read as a PNG,
    // which says so when it is not one.
    if (bytes.starts_with("<")) {
        return render::ReadSvgTexts(bytes);
    }
    return render::ReadPngTexts(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace cli
