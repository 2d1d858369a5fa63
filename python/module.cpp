// import quivvel: the engine's counts, points and pictures as NumPy arrays.
#include <pybind11/pybind11.h>

#include "docs.h"
#include "engine_call.h"
#include "functions.h"
#include "picture.h"
#include "run/settings/settings.h"

namespace {

namespace py = pybind11;
using quivvel::DocOf;
using quivvel::Purpose;

// Stands as the module's __doc__. The promises about exceptions and defaults here cover every
// function, so the functions' own texts need only say what differs.
constexpr const char* kModuleDoc =
    "The Lorenz attractor of Quivvel, computed exactly (80-bit steps), as NumPy arrays.\n\n"
    "Every function takes quivvel-render's settings as keyword arguments: the long option\n"
    "names with '_' for '-' (a, count, offset_top, view, aa, gradient, ...), with the same\n"
    "defaults and meanings, each given as the command line's text (view='35,-65') or the\n"
    "value it stands for (view=(35, -65), scale=0.8; None for the default). threads is -j\n"
    "(default: every core). quivvel.render(**quivvel.settings('picture.png')) renders a\n"
    "picture again, as --from does.\n\n"
    "A value the command line refuses raises ValueError with its message, an unknown keyword\n"
    "TypeError, a failing step StepFailure, buffers past max_memory (the image, counters,\n"
    "the states of many trajectories, points) MemoryError before any work. A picture that\n"
    "shows no drawn step comes with a UserWarning saying why. The engine runs without the\n"
    "GIL; Ctrl+C stops it.";

// Ends the texts of the functions that run the engine over steps; tone() goes without it, as it
// only colours counts already made. The leading blank line makes it a paragraph of its own,
// whatever text it is added to.
constexpr const char* kRunNotes =
    "\n\nprogress(done, total), if given, is called every million steps or so; an exception\n"
    "from it, or Ctrl+C, stops the render and is raised. A failing step raises StepFailure,\n"
    "carrying what was made up to it in .partial when keep_partial=True.";

// The first literal is wrapped in std::string because two C strings cannot be added with +. The
// same holds for the other texts here that end in kRunNotes.
std::string CountsDoc() {
    return DocOf(Purpose::Counts, "counts", "numpy.ndarray",
                 std::string("The counts of a density render: uint32 of shape (height, width),\n"
                             "the same as quivvel-render --type density --counts FILE.npy.\n"
                             "part=(I, N) counts only part I of N of the trajectories, as\n"
                             "quivvel-render --part I/N does: the parts' counts add up to the\n"
                             "whole picture's, which tone(counts, **look) colours.") +
                     kRunNotes);
}

std::string PointsDoc() {
    return DocOf(
        Purpose::Points, "points", "numpy.ndarray",
        std::string("The point each step stored: float64 of shape (n, 3), x, y, z, or (n, 5)\n"
                    "with the pixel px, py when pixels=True; only the drawn steps (after the\n"
                    "transient) when from_transient_end=True. The same values as --points.") +
            kRunNotes);
}

// The function's name serves twice, as the Python name and as the command-line option the text
// points to: "maxima" also gives "--maxima". A function whose option is spelled differently could
// not use this. `what` opens the sentence, so it has to read on into "among the drawn steps".
std::string EventsDoc(const std::string& function, const std::string& what) {
    return DocOf(Purpose::Events, function, "numpy.ndarray",
                 what +
                     " among the drawn steps: float64 of shape (n, 4),\n"
                     "step, x, y, z, or (n, 5) with the trajectory first when there are several.\n"
                     "The same values as --" +
                     function + ", for a picture of any type." + kRunNotes);
}

std::string RenderDoc() {
    return DocOf(Purpose::Picture, "render", "Picture",
                 std::string("The picture quivvel-render writes: numpy.asarray(picture) is its\n"
                             "pixels, uint8 (height, width, 3), or uint16 at depth=16.") +
                     kRunNotes);
}

// Built with its own Purpose, and without the notes on progress and failing steps.
std::string ToneDoc() {
    return DocOf(Purpose::Tone, "tone", "Picture",
                 "The density picture of given counts (such as counts() returned), coloured\n"
                 "with tone, gamma, exposure, gradient, fg and bg, at depth 8 or 16, without\n"
                 "counting again. The picture is as large as the counts; it records these\n"
                 "settings, the others at their defaults.");
}

}  // namespace

// Fills the module when Python first imports it: the exception and the Picture class first, then
// the functions that use them. An exception thrown in here makes the import fail.
PYBIND11_MODULE(quivvel, module) {
    py::options options;
    // The texts bring their own signature lines, as "save(picture_or_settings, path) -> None"
    // does, so pybind11 must not put its generated ones above them. The setting lasts as long as
    // `options` lives, so it has to come before the definitions it is meant for.
    options.disable_function_signatures();
    module.doc() = kModuleDoc;
    module.attr("__version__") = std::string(run::ProgramVersion());
    quivvel::DefineStepFailure(module);
    // pybind11 converts a C++ object to or from Python only once its class is registered, so
    // Picture is defined before any function can be called with one.
    quivvel::DefinePicture(module);
    // The text is a temporary that dies at the end of this statement; that is enough, because
    // pybind11 keeps its own copy of a docstring.
    module.def("counts", &quivvel::Counts, CountsDoc().c_str());
    module.def("points", &quivvel::Points, PointsDoc().c_str());
    // By the condition in the text, a flat top counts once, at its first step: in z = 1, 3, 3, 2
    // the first 3 passes (1 < 3 >= 3) and the second does not (3 < 3 fails).
    module.def("maxima", &quivvel::Maxima,
               EventsDoc("maxima", "Each maximum of z, z(n-1) < z(n) >= z(n+1),").c_str());
    module.def("crossings", &quivvel::Crossings,
               EventsDoc("crossings", "Each crossing of the plane of section=").c_str());
    module.def("render", &quivvel::RenderPicture, RenderDoc().c_str());
    // Naming the argument lets callers write tone(counts=...) as well as pass it by position.
    module.def("tone", &quivvel::Tone, py::arg("counts"), ToneDoc().c_str());
    module.def("save", &quivvel::Save, py::arg("picture_or_settings"), py::arg("path"),
               "save(picture_or_settings, path) -> None\n\n"
               "Writes a Picture, or the picture of a dict of settings, as quivvel-render writes\n"
               "it for -o path: a PNG recording the settings, or a BMP, by the extension.");
    module.def("settings", &quivvel::SettingsOf, py::arg("path"),
               "settings(path) -> dict\n\n"
               "The settings a picture written by quivvel-render or save() records, by keyword,\n"
               "as texts: quivvel.render(**quivvel.settings(path)) draws it again.");
    // The leading underscore marks it as no part of the public interface, by Python's convention.
    module.def("_stub_text", &quivvel::StubText, "The module's .pyi stub.");
}
