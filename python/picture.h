// quivvel.Picture: a rendered or toned picture with the settings it records. numpy.asarray
// gives its pixels without a copy: uint8 (height, width, 3) over the engine's 32-bit pixel
// words, or the uint16 samples of a 16-bit picture. A picture without a background (bg="none")
// has a fourth channel, alpha: (height, width, 4).
#pragma once

#include <pybind11/pybind11.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "render/engine/render.h"
#include "render/png/png_writer.h"
#include "run/outputs/output.h"
#include "run/settings/settings.h"

namespace quivvel {

namespace py = pybind11;

struct Picture {
    render::RenderResult result;  // the image, or the deep image of a 16-bit picture
    run::RenderSettings settings;
    std::string stopped;  // what stopped a partial picture; empty for a complete one
    // The 8-bit pixels as red, green, blue, alpha bytes, made when first asked for: the pixel
    // words hold alpha in the byte after red, where no stride reaches it.
    std::vector<std::uint8_t> rgba;

    bool Deep() const noexcept;
    std::vector<render::PngText> Texts() const;
};

void DefinePicture(py::module_& module);

// The file name a path argument of `function` stands for, as the file system spells it: a str
// (encoded as os.fsencode encodes it), bytes or an os.PathLike. Anything else raises TypeError;
// a NUL in the name ValueError, as the system would end the name there.
std::string PathOf(const py::handle& path, std::string_view function);

// The kind of file `path` names for a picture of these settings: a PNG, or a BMP that can hold
// it. Any other name raises ValueError.
run::OutputKind SaveKind(const run::RenderSettings& settings, const std::string& path);

// The file `path` is written as, made at once: OSError "Cannot create file NAME" when it cannot
// be (a missing folder, no right to write), as quivvel-render says it before it renders.
std::unique_ptr<render::PendingFile> OpenTarget(const std::string& path);

// Writes the picture into its file with the bytes quivvel-render writes for -o NAME of that
// kind; a failed write raises OSError.
void WritePicture(const Picture& picture, run::OutputKind kind, render::PendingFile& file);

// SaveKind, OpenTarget and WritePicture.
void SavePicture(const Picture& picture, const std::string& path);

// The settings by keyword, as texts; of the plane and the view only the one in use.
py::dict SettingsDict(const run::RenderSettings& settings);

}  // namespace quivvel
