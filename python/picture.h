// quivvel.Picture: a rendered or toned picture with the settings it records. numpy.asarray
// gives its pixels without a copy: uint8 (height, width, 3) over the engine's 32-bit pixel
// words, or the uint16 samples of a 16-bit picture.
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <vector>

#include "render/engine/render.h"
#include "render/png/png_writer.h"
#include "run/settings/settings.h"

namespace quivvel {

namespace py = pybind11;

struct Picture {
    render::RenderResult result;  // the image, or the deep image of a 16-bit picture
    run::RenderSettings settings;
    std::string stopped;  // what stopped a partial picture; empty for a complete one

    bool Deep() const noexcept;
    std::vector<render::PngText> Texts() const;
};

void DefinePicture(py::module_& module);

// Writes the picture as the file quivvel-render writes for -o `path` (PNG or BMP by the
// extension), with the same bytes. A name of another kind raises ValueError, a failed write
// OSError.
void SavePicture(const Picture& picture, const std::string& path);

// Raises ValueError unless `path` names a PNG or BMP file.
void CheckSavePath(const std::string& path);

// The settings by keyword, as texts; of the plane and the view only the one in use.
py::dict SettingsDict(const run::RenderSettings& settings);

}  // namespace quivvel
