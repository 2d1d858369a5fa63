/*
 * Gives Python a finished picture as an object: its pixels through the buffer protocol, its
 * settings as a dict, its PNG bytes and a way to save it. Pixel access picks one of three memory
 * layouts, for 16-bit samples, pixel words with alpha and plain pixel words. Saving runs in a
 * fixed order, from the path to the kind of file, then opening, then writing, so that a picture
 * the format cannot hold is refused before the target is opened. Encoding and writing run without
 * the GIL, and the run library's errors become Python exceptions with clipped messages.
 */
#include "picture.h"

#include <algorithm>

#include "keywords.h"
#include "messages.h"
#include "rtl/exceptions.h"
#include "run/outputs/output.h"
#include "run/settings/recorded_settings.h"
#include "run/settings/settings.h"

namespace quivvel {

namespace {

constexpr const char* kPictureDoc =
    "A picture made by render() or tone().\n\n"
    "numpy.asarray(picture) is its pixels without a copy: uint8 of shape (height, width, 3),\n"
    "red, green, blue (a read-only view of the engine's pixel words), or uint16 for a 16-bit\n"
    "picture (depth=16). The pixels are those of the PNG quivvel-render writes. A picture\n"
    "without a background (bg='none') has alpha as a fourth channel: (height, width, 4).";

// Pixels with alpha need a copy: a word 0xAARRGGBB lies in memory as blue, green, red, alpha, and
// no single stride walks that as red, green, blue, alpha. The copy stays in the Picture, which
// owns the memory the returned buffer points to.
py::buffer_info RgbaPixelsOf(Picture& picture) {
    const gfx::Bitmap& image = picture.result.image;
    const std::size_t total = static_cast<std::size_t>(image.Width()) * image.Height();
    // The size tells whether the copy has been made, so later requests reuse it. Resizing it again
    // would pull the memory from under arrays already handed out.
    if (picture.rgba.size() != total * 4) {
        picture.rgba.resize(total * 4);
        for (std::size_t i = 0; i < total; ++i) {
            const gfx::PixelWord p = image.Data()[i];
            // For example, the word 0x80FF4020 becomes the bytes FF, 40, 20, 80: red, green, blue,
            // then alpha.
            const std::uint8_t bytes[4] = {
                static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 24)};
            std::copy_n(bytes, 4, &picture.rgba[4 * i]);
        }
    }
    return py::buffer_info(picture.rgba.data(), 1, py::format_descriptor<std::uint8_t>::format(), 3,
                           std::vector<py::ssize_t>{image.Height(), image.Width(), 4},
                           std::vector<py::ssize_t>{py::ssize_t{image.Width()} * 4, 4, 1}, true);
}

// The 16-bit case is asked first, because such a picture keeps its samples in deepImage even when
// it has alpha; `channels` then says how many there are. All three buffers are read-only and point
// into memory the Picture owns.
py::buffer_info PixelsOf(Picture& picture) {
    if (picture.Deep()) {
        render::DeepImage& image = picture.result.deepImage;
        const py::ssize_t channels = image.channels;
        // Strides are in bytes: at width 640 with 3 channels a row takes 640 * 3 * 2 = 3840, a
        // pixel 6 and a sample 2.
        return py::buffer_info(
            image.samples.data(), 2, py::format_descriptor<std::uint16_t>::format(), 3,
            std::vector<py::ssize_t>{image.height, image.width, channels},
            std::vector<py::ssize_t>{py::ssize_t{image.width} * channels * 2, channels * 2, 2},
            true);
    }
    if (picture.result.transparent) {
        return RgbaPixelsOf(picture);
    }
    // A pixel word 0x00RRGGBB is the bytes blue, green, red, 0: red is byte 2, and the channels
    // run backwards from it.
    gfx::Bitmap& image = picture.result.image;
    auto* red = reinterpret_cast<std::uint8_t*>(image.Data()) + 2;
    // At width 640 a row is 2560 bytes and a pixel 4, though only 3 channels are shown. From byte
    // 2 the stride of -1 reaches bytes 2, 1 and 0, so the unused fourth byte never appears.
    return py::buffer_info(red, 1, py::format_descriptor<std::uint8_t>::format(), 3,
                           std::vector<py::ssize_t>{image.Height(), image.Width(), 3},
                           std::vector<py::ssize_t>{py::ssize_t{image.Width()} * 4, 4, -1}, true);
}

py::bytes PngBytes(const Picture& picture) {
    std::vector<std::uint8_t> png;
    {
        // Encoding touches no Python object, so other threads may run meanwhile. The inner scope
        // ends before py::bytes is made, which needs the GIL again.
        py::gil_scoped_release nogil;
        png = picture.Deep() ? render::EncodePng(picture.result.deepImage, picture.Texts())
              : picture.result.transparent
                  ? render::EncodeRgbaPng(picture.result.image, picture.Texts())
                  : render::EncodePng(picture.result.image, picture.Texts());
    }
    return py::bytes(reinterpret_cast<const char*>(png.data()), png.size());
}

// The depth setting alone does not decide: 16 has an effect only for the types that count pixels,
// and other pictures stay at 8 bits.
bool IsDeep(const run::RenderSettings& settings) {
    return render::CountsPixels(settings.type) && settings.depth == 16;
}

// A Picture comes from render() or tone(); one made by Picture.__new__ would hold no picture
// at all, only memory its constructor never filled.
constexpr const char* kNoNew =
    "quivvel.Picture cannot be made directly; render() and tone() make it";

// Python calls this slot as a C function, so it reports the error by setting it and returning null
// rather than by throwing.
PyObject* RefuseNew(PyTypeObject*, PyObject*, PyObject*) {
    PyErr_SetString(PyExc_TypeError, kNoNew);
    return nullptr;
}

// The type makes no instance of itself. Its __new__ says so; the slot, set after it (setting
// __new__ sets the slot to call it), refuses Picture() and also the base's __new__, which
// Python lets through only when the slot is the base's own.
void RefuseConstruction(py::handle type) {
    type.attr("__new__") = py::staticmethod(py::cpp_function(
        [](const py::args&, const py::kwargs&) -> py::object { throw py::type_error(kNoNew); }));
    auto* object = reinterpret_cast<PyTypeObject*>(type.ptr());
    object->tp_new = RefuseNew;
    // The slot was written directly, behind Python's back, so the type's cached lookups have to be
    // dropped.
    PyType_Modified(object);
}

std::string Describe(const Picture& picture) {
    return "<quivvel.Picture " + run::SizeText(picture.settings.size) + ", " +
           std::to_string(picture.settings.depth) + " bits" +
           (picture.stopped.empty() ? "" : ", stopped at " + picture.stopped) + ">";
}

}  // namespace

bool Picture::Deep() const noexcept {
    return IsDeep(settings);
}

std::vector<render::PngText> Picture::Texts() const {
    return run::RecordSettings(settings, settings.version, stopped);
}

// Takes what Python's own open() takes for a file name and returns its bytes in the file system's
// encoding. `function` only names the caller in the messages.
std::string PathOf(const py::handle& path, std::string_view function) {
    auto name = py::reinterpret_steal<py::object>(PyOS_FSPath(path.ptr()));
    if (!name) {
        // Only a TypeError, for an object that is no path, gets our message; whatever else an
        // object's __fspath__ raises reaches the caller unchanged.
        if (!PyErr_ExceptionMatches(PyExc_TypeError)) {
            throw py::error_already_set();
        }
        // The old error is cleared first, because TypeNameOf calls into Python, which must not
        // happen with an exception pending.
        PyErr_Clear();
        Raise(PyExc_TypeError, std::string(function) +
                                   ": expected a path (str, bytes or os.PathLike), not " +
                                   TypeNameOf(path));
    }
    // PyOS_FSPath returns either str or bytes; bytes are already a file name and skip the
    // encoding.
    if (PyUnicode_Check(name.ptr())) {
        name = py::reinterpret_steal<py::object>(PyUnicode_EncodeFSDefault(name.ptr()));
        if (!name) {
            throw py::error_already_set();
        }
    }
    std::string bytes(PyBytes_AS_STRING(name.ptr()),
                      static_cast<std::size_t>(PyBytes_GET_SIZE(name.ptr())));
    // The system's calls read a name up to its first NUL, so "a.png\0b" would otherwise name the
    // file "a.png".
    if (bytes.find('\0') != std::string::npos) {
        Raise(PyExc_ValueError, std::string(function) + ": the path " + ReprOf(path) +
                                    " holds a NUL character, which ends a file name");
    }
    return bytes;
}

run::OutputKind SaveKind(const run::RenderSettings& settings, const std::string& path) {
    const std::optional<run::OutputKind> kind = run::OutputKindOf(path);
    // An empty optional differs from both kinds, so an unknown extension is refused here too, and
    // `*kind` below always has a value.
    if (kind != run::OutputKind::Png && kind != run::OutputKind::Bmp) {
        Raise(PyExc_ValueError, "save: '" + ShownName(path) + "' is not a .png or .bmp file");
    }
    if (IsDeep(settings) && kind != run::OutputKind::Png) {
        Raise(PyExc_ValueError, "save: a 16-bit picture is written only as a PNG");
    }
    if (settings.noBackground && kind != run::OutputKind::Png) {
        Raise(PyExc_ValueError, "save: a picture without a background is written only as a PNG");
    }
    if (!run::FitsOutput(*kind, settings.size)) {
        Raise(PyExc_ValueError, "save: " + run::SizeText(settings.size) +
                                    " is too large for a BMP file; write a .png");
    }
    return *kind;
}

// Raise never returns, so the handler needs no return value of its own.
std::unique_ptr<render::PendingFile> OpenTarget(const std::string& path) {
    try {
        return std::make_unique<render::PendingFile>(path);
    } catch (const rtl::Exception& error) {
        Raise(PyExc_OSError, ClippedMessage(error.Message(), {}, {path}));
    }
}

// The texts are built before the GIL is released. On an exception, unwinding destroys `nogil` and
// takes the GIL back before a handler runs, so the handlers may use Python freely.
void WritePicture(const Picture& picture, run::OutputKind kind, render::PendingFile& file) {
    const std::vector<render::PngText> texts = picture.Texts();
    try {
        py::gil_scoped_release nogil;
        run::WriteImage(file, kind, picture.result, picture.Deep(), texts, nullptr);
        // A pipe nobody reads yet is waited for until Ctrl+C.
        render::CommitTogether({&file}, [] {
            py::gil_scoped_acquire gil;
            return PyErr_CheckSignals() == 0;
        });
    } catch (const render::CommitStopped&) {
        throw py::error_already_set();  // the KeyboardInterrupt the check raised
    } catch (const rtl::Exception& error) {
        Raise(PyExc_OSError, ClippedMessage(error.Message(), {}, {file.Name()}));
    }
}

// The kind is settled in a statement of its own, before OpenTarget runs. The temporary file object
// lives until the whole call to WritePicture has ended.
void SavePicture(const Picture& picture, const std::string& path) {
    const run::OutputKind kind = SaveKind(picture.settings, path);
    WritePicture(picture, kind, *OpenTarget(path));
}

py::dict SettingsDict(const run::RenderSettings& settings) {
    py::dict dict;
    for (const std::string_view name : run::SettingNames()) {
        // A picture is drawn either by view or by plane, so the one not in use is left out: with a
        // view set, "plane" is skipped, otherwise "view".
        const bool unused = name == (settings.view ? "plane" : "view");
        if (!unused) {
            dict[py::str(KeywordOf(name))] = run::SettingText(settings, name);
        }
    }
    // Added by hand as a one-character text, under its keyword spelling rather than through
    // KeywordOf.
    dict["decimal_separator"] = std::string(1, settings.decimalSeparator);
    return dict;
}

void DefinePicture(py::module_& module) {
    py::class_<Picture>(module, "Picture", py::buffer_protocol(), kPictureDoc)
        .def_buffer(&PixelsOf)
        .def_property_readonly(
            "width", [](const Picture& p) { return p.settings.size.width; }, "Width in pixels.")
        .def_property_readonly(
            "height", [](const Picture& p) { return p.settings.size.height; }, "Height in pixels.")
        .def_property_readonly(
            "depth", [](const Picture& p) { return p.Deep() ? 16 : 8; },
            "Bits per channel: 8, or 16 for a 16-bit density picture.")
        .def_property_readonly(
            "settings", [](const Picture& p) { return SettingsDict(p.settings); },
            "settings -> dict\n\nThe settings the picture records, by keyword, as texts.")
        .def_property_readonly(
            "stopped",
            [](const Picture& p) -> py::object {
                // Both branches must have one type, so None is wrapped as a py::object.
                return p.stopped.empty() ? py::object(py::none()) : py::str(p.stopped);
            },
            "What stopped a partial picture ('step N: ...'), or None.")
        .def(
            "save",
            [](const Picture& picture, const py::object& path) {
                SavePicture(picture, PathOf(path, "save"));
            },
            py::arg("path"),
            "save(path) -> None\n\n"
            "Writes the picture as quivvel-render writes it for -o path: a PNG with the\n"
            "recorded settings, or a BMP, chosen by the extension.")
        .def("_repr_png_", &PngBytes, "_repr_png_() -> bytes\n\nThe picture as a PNG file.")
        .def("__repr__", &Describe);
    // Comes last, since it changes the finished class, looked up by the name it was registered
    // under.
    RefuseConstruction(module.attr("Picture"));
}

}  // namespace quivvel
