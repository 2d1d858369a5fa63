/*
 * Serves each render call in the same steps: ReadCall turns the keywords into options, RequestOf
 * turns those into a request, the checks refuse what cannot run, and RunRender does the work
 * without the GIL. The result's buffers are then moved into a NumPy array or a Picture. A failing
 * step is looked at only after that, because StepFailure carries the same object as its partial
 * result. Tone skips the engine and maps given counts straight to an image, while Save and
 * SettingsOf join the same pieces to picture files.
 */
#include "functions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "engine_call.h"
#include "messages.h"
#include "owned_array.h"
#include "picture.h"
#include "points_rows.h"
#include "rtl/exceptions.h"
#include "run/memory_budget.h"
#include "run/outputs/picture_file.h"
#include "run/picture_parts.h"
#include "run/run.h"
#include "run/settings/look_text.h"
#include "run/settings/recorded_settings.h"

namespace quivvel {

namespace {

// Callers build the partial result in either case; with keepPartial off it is dropped here and the
// exception carries None.
py::object PartialOr(const run::RunOptions& options, const py::object& partial) {
    return options.keepPartial ? partial : py::none();
}

// Rows come first in the shape, so a picture 640 wide and 480 high gives (480, 640). The buffer
// itself is moved on, which leaves `counts` without its values.
py::array CountsArray(render::DensityCounts&& counts) {
    const py::ssize_t height = counts.height;
    const py::ssize_t width = counts.width;
    return OwnedArray(std::move(counts.counts), {height, width});
}

// The rows --points gives for a render of Count steps, and their memory checked against
// max_memory before any work.
std::uint64_t PointRows(const run::RunOptions& options, const render::RenderRequest& request,
                        std::size_t columns) {
    // A negative Count is taken as 0 and a count no longer than the transient as 0 drawn steps.
    // Without these floors the cast to an unsigned type would turn a small negative number into an
    // enormous row count.
    const std::int64_t count = std::max(request.params.Count, 0);
    const std::int64_t drawn = std::max<std::int64_t>(count - render::TransientSteps, 0);
    const auto rows = static_cast<std::uint64_t>(options.pointsFromTransientEnd ? drawn : count);
    const std::uint64_t bytes = run::PointsBytes(rows, columns);
    if (!run::WithinMemoryLimit(options, bytes)) {
        const std::string message =
            "max_memory: the points of " + std::to_string(rows) + " steps need " +
            run::ByteCountText(bytes) + ", more than the limit of " +
            run::ByteCountText(options.maxMemory) + "; lower count or raise max_memory";
        // The Python error must be set before the throw, since error_already_set picks up whatever
        // error is pending. A plain std::bad_alloc would also become MemoryError, but without this
        // message.
        PyErr_SetString(PyExc_MemoryError, message.c_str());
        throw py::error_already_set();
    }
    return rows;
}

// What the command line refuses before any work: buffers past max_memory, starts whose steps
// fail.
void CheckBeforeWork(const Call& call, const render::RenderRequest& request) {
    // Memory comes first because CheckStarts may call the progress callback: a call over its limit
    // is refused before that callback has run.
    CheckMemory(call.options, request);
    CheckStarts(call.options, request, call.progress);
}

// The request of a picture, checked before any work.
render::RenderRequest PictureRequest(const Call& call) {
    render::RenderRequest request = RequestOf(call.options);
    // Set ahead of the checks, so that they are given the request as it will be run.
    request.density.keepCounts = false;
    CheckBeforeWork(call, request);
    return request;
}

// The picture of a checked request; a failing step raises StepFailure.
py::object PictureOf(const Call& call, render::RenderRequest request) {
    Picture picture{
        RunRender(std::move(request), call.progress, Made::Picture), call.options.settings, "", {}};
    if (!picture.result.failure) {
        return py::cast(std::move(picture));
    }
    // Copied out because the picture that holds it is moved into Python two lines below, before
    // RaiseStepFailure uses it. The `stopped` text has to be set before that move for the same
    // reason.
    const render::RenderFailure failure = *picture.result.failure;
    picture.stopped = run::FailureText(failure);
    RaiseStepFailure(failure, PartialOr(call.options, py::cast(std::move(picture))));
}

// 4294967295, which both an int64 and a double hold exactly, so the comparisons in CheckCounts are
// not rounded.
constexpr std::uint32_t kMostCount = std::numeric_limits<std::uint32_t>::max();

// Each count a whole number a uint32 holds: forced into one, -1 would be the largest count
// and 2.5 would be 2.
template <typename T>
void CheckCounts(const py::array& array) {
    // T is the widest type of the array's kind. The caller has already settled the kind, so a
    // conversion that fails here is reported as a lack of memory.
    const auto values = py::array_t<T, py::array::c_style | py::array::forcecast>::ensure(array);
    if (!values) {
        throw std::bad_alloc();
    }
    const T* data = values.data();
    for (py::ssize_t i = 0; i < values.size(); ++i) {
        const T count = data[i];
        // The upper bound alone lets -1 through for signed and floating types, hence the tests
        // against 0 below. 4294967296 fails here, and 2.5 fails later because its truncation is 2.
        bool whole = count <= static_cast<T>(kMostCount);
        if constexpr (std::is_floating_point_v<T>) {
            whole = whole && count >= 0 && count == std::trunc(count);  // NaN fails each
        } else if constexpr (std::is_signed_v<T>) {
            whole = whole && count >= 0;
        }
        if (!whole) {
            Raise(PyExc_ValueError, "tone: a count is a whole number 0 to " +
                                        std::to_string(kMostCount) + ", not " +
                                        ReprOf(py::cast(count)));
        }
    }
}

// The counts as the uint32 array the tone curve takes: any array of whole numbers, of a
// NumPy type or not, that fits.
py::array_t<std::uint32_t, py::array::c_style> CountsOf(const py::object& given) {
    const py::array array = py::array::ensure(given);
    if (!array) {
        Raise(PyExc_TypeError, "tone: counts must be an array, not " + TypeNameOf(given));
    }
    if (array.ndim() != 2) {
        throw py::value_error("tone: counts must be a 2-dimensional array (height, width)");
    }
    // Values are checked in a wide type before the narrowing at the end, where 4294967297 would
    // silently wrap to 1. Bools, complex numbers and Python objects have other kinds and end in
    // the default case.
    switch (array.dtype().kind()) {
        case 'u':
            CheckCounts<std::uint64_t>(array);
            break;
        case 'i':
            CheckCounts<std::int64_t>(array);
            break;
        case 'f':
            CheckCounts<double>(array);
            break;
        default:
            Raise(PyExc_TypeError, "tone: counts are whole numbers, not NumPy's " +
                                       ReprOf(array.dtype().attr("name")));
    }
    // Every value is known to fit by now, so the forced cast changes none. An array that is
    // already uint32 in C order comes back without a copy.
    return py::array_t<std::uint32_t, py::array::c_style | py::array::forcecast>::ensure(array);
}

bool IsUtf8(const std::string& text) {
    PyObject* decoded =
        PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), nullptr);
    // The failed decode leaves a Python exception pending; it is cleared so that it cannot surface
    // in a later, unrelated call.
    if (decoded == nullptr) {
        PyErr_Clear();
        return false;
    }
    Py_DECREF(decoded);
    return true;
}

}  // namespace

py::array Counts(const py::kwargs& kwargs) {
    const Call call = ReadCall(Purpose::Counts, kwargs);
    render::RenderRequest request = RequestOf(call.options);
    request.density.toneImage = false;  // the counts are the answer, not a picture
    CheckBeforeWork(call, request);
    // The checks above get the request of the whole picture, and learn of the part only through
    // call.options.
    if (call.options.part) {
        run::NarrowToPart(request, *call.options.part);  // checked by ReadCall
    }
    render::RenderResult result = RunRender(std::move(request), call.progress, Made::Picture);
    py::array counts = CountsArray(std::move(result.counts));
    if (result.failure) {
        RaiseStepFailure(*result.failure, PartialOr(call.options, counts));
    }
    return counts;
}

py::array Points(const py::kwargs& kwargs) {
    const Call call = ReadCall(Purpose::Points, kwargs);
    render::RenderRequest request = RequestOf(call.options);
    const render::PointsOptions options{call.options.pointsFromTransientEnd
                                            ? render::RowChoice::DrawnSteps
                                            : render::RowChoice::AllSteps,
                                        call.options.pointsWithPixels};
    // Asked before PointsRows is made, so a row count past the limit is refused without setting up
    // storage for it.
    const std::uint64_t rowCount = PointRows(call.options, request, PointsRows::Columns(options));
    CheckBeforeWork(call, request);
    PointsRows rows(options, rowCount);
    // The observer holds a reference to the local `rows`, which therefore has to outlive
    // RunRender. It is called from a render that runs without the GIL, so it must not touch Python
    // objects.
    request.observer = [&rows](const render::StepBatch& batch) { rows.Add(batch); };
    const render::RenderResult result = RunRender(std::move(request), call.progress, Made::Points);
    // Read before Take() gives the buffer away, and from `rows` rather than rowCount, since a
    // failing step can end the run early.
    const auto shape = std::vector<py::ssize_t>{static_cast<py::ssize_t>(rows.Rows()),
                                                static_cast<py::ssize_t>(rows.Columns())};
    py::array points = OwnedArray<double>(rows.Take(), shape);
    if (result.failure) {
        RaiseStepFailure(*result.failure, PartialOr(call.options, points));
    }
    return points;
}

namespace {

// The rows --maxima or --crossings writes: step, x, y, z, after the trajectory's number when
// there are several.
py::array EventsArray(const std::vector<render::TrajectoryEvents>& events, bool maxima) {
    // Decided by the number of trajectories, not by which of them have events: two trajectories
    // give 5 columns even if one found nothing.
    const bool numbered = events.size() > 1;
    const std::size_t columns = numbered ? 5 : 4;
    std::vector<double> rows;
    for (std::size_t t = 0; t < events.size(); ++t) {
        for (const render::MapEvent& event : maxima ? events[t].maxima : events[t].crossings) {
            if (numbered) {
                rows.push_back(static_cast<double>(t + 1));
            }
            rows.insert(rows.end(), {static_cast<double>(event.step), event.point.x, event.point.y,
                                     event.point.z});
        }
    }
    // Each event adds exactly `columns` values, so the division leaves no remainder: 12 values in
    // 4 columns are 3 rows. No events give the shape (0, 4) or (0, 5).
    const auto shape = std::vector<py::ssize_t>{static_cast<py::ssize_t>(rows.size() / columns),
                                                static_cast<py::ssize_t>(columns)};
    return OwnedArray<double>(std::move(rows), shape);
}

py::array Events(const py::kwargs& kwargs, bool maxima) {
    const Call call = ReadCall(Purpose::Events, kwargs);
    render::RenderRequest request = RequestOf(call.options);
    // Exactly one of the two lists is kept, and the same flag tells EventsArray which one to read.
    request.keepMaxima = maxima;
    request.keepCrossings = !maxima;
    CheckBeforeWork(call, request);
    const render::RenderResult result = RunRender(std::move(request), call.progress, Made::Points);
    py::array events = EventsArray(result.events, maxima);
    if (result.failure) {
        RaiseStepFailure(*result.failure, PartialOr(call.options, events));
    }
    return events;
}

}  // namespace

py::array Maxima(const py::kwargs& kwargs) {
    return Events(kwargs, true);
}

py::array Crossings(const py::kwargs& kwargs) {
    return Events(kwargs, false);
}

py::object RenderPicture(const py::kwargs& kwargs) {
    const Call call = ReadCall(Purpose::Picture, kwargs);
    // Checking and rendering are separate functions because Save opens its file between the two.
    return PictureOf(call, PictureRequest(call));
}

py::object Tone(const py::object& countsGiven, const py::kwargs& kwargs) {
    const py::array_t<std::uint32_t, py::array::c_style> counts = CountsOf(countsGiven);
    // NumPy's shape is height first and the size setting width first: counts of shape (480, 640)
    // become the size 640, 480. Passing it to ReadCall as an option puts it through the same
    // reading as a size given by keyword.
    const std::vector<run::OptionNumber> size{std::int64_t{counts.shape(1)},
                                              std::int64_t{counts.shape(0)}};
    const Call call = ReadCall(Purpose::Tone, kwargs, {{"size", size}});
    Picture picture{{}, call.options.settings, "", {}};
    render::DensityCounts given(picture.settings.size.width, picture.settings.size.height);
    // Relies on CountsOf having made the array C-ordered, so its values lie row by row without
    // gaps, and on `given` having the size taken from that array. Copying while the GIL is held
    // leaves the block below with no Python object to touch.
    std::copy(counts.data(), counts.data() + counts.size(), given.counts.begin());
    const render::ToneMapping look = run::ToneMappingOf(picture.settings);
    picture.result.transparent = look.transparent;
    {
        // The scope ends before py::cast, which creates a Python object and needs the GIL again.
        py::gil_scoped_release nogil;
        if (picture.Deep()) {
            picture.result.deepImage = render::ToneMapDeepImage(given, look);
        } else {
            picture.result.image = render::ToneMapImage(std::move(given), look);
        }
    }
    return py::cast(std::move(picture));
}

void Save(const py::object& pictureOrSettings, const py::object& pathGiven) {
    const std::string path = PathOf(pathGiven, "save");
    if (py::isinstance<Picture>(pictureOrSettings)) {
        SavePicture(pictureOrSettings.cast<const Picture&>(), path);
        return;
    }
    if (!py::isinstance<py::dict>(pictureOrSettings)) {
        throw py::type_error("save: expected a Picture or a dict of settings");
    }
    // All that can go wrong before the render does so before it, the file included, in
    // quivvel-render's order: the options, the fields, then the file.
    Call call = ReadCall(Purpose::Picture, py::reinterpret_borrow<py::kwargs>(pictureOrSettings));
    call.options.output = path;  // its writing weighs in the memory budget as -o's does
    const run::OutputKind kind = SaveKind(call.options.settings, path);
    // Has to follow the setting of `output`, which the memory check weighs, and comes before
    // OpenTarget so that a refused call opens no file.
    render::RenderRequest request = PictureRequest(call);
    const std::unique_ptr<render::PendingFile> file = OpenTarget(path);
    // A failing step raises StepFailure from here, so WritePicture is not reached; a partial
    // picture travels in the exception and is not written to the path.
    const py::object picture = PictureOf(call, std::move(request));
    WritePicture(picture.cast<const Picture&>(), kind, *file);
}

py::dict SettingsOf(const py::object& pathGiven) {
    const std::string path = PathOf(pathGiven, "settings");
    std::vector<render::PngText> texts;
    try {
        texts = run::ReadPictureFile(path);
    } catch (const rtl::EFOpenError& error) {
        Raise(PyExc_OSError, ClippedMessage(error.Message(), {}, {path}));
    } catch (const rtl::Exception& error) {
        Raise(PyExc_ValueError, ClippedMessage(error.Message(), {}, {path}));
    }
    std::vector<std::string> recorded;
    for (const render::PngText& text : texts) {
        // The settings come back as str: a text that is not UTF-8 has no str to be.
        if (!IsUtf8(text.key) || !IsUtf8(text.text)) {
            Raise(PyExc_ValueError, "settings: '" + ShownName(path) + "' records " +
                                        Clipped(text.key) + " as text that is not UTF-8");
        }
        // Kept for the error path below, where a message may quote a recorded text and
        // ClippedMessage needs to know which.
        recorded.push_back(text.text);
    }
    // Recorded values are laid over the initial settings, so one that the file does not set comes
    // back with its initial value.
    run::RenderSettings settings = run::InitialSettings();
    try {
        run::ApplyRecordedSettings(texts, path, settings);
    } catch (const run::SettingError& error) {
        Raise(PyExc_ValueError, ClippedMessage(error.what(), recorded, {path}));
    }
    return SettingsDict(settings);
}

}  // namespace quivvel
