#include "functions.h"

#include <algorithm>

#include "engine_call.h"
#include "owned_array.h"
#include "picture.h"
#include "points_rows.h"
#include "rtl/exceptions.h"
#include "run/outputs/picture_file.h"
#include "run/run.h"
#include "run/settings/look_text.h"
#include "run/settings/recorded_settings.h"

namespace quivvel {

namespace {

py::object PartialOr(const run::RunOptions& options, const py::object& partial) {
    return options.keepPartial ? partial : py::none();
}

py::array CountsArray(render::DensityCounts&& counts) {
    const py::ssize_t height = counts.height;
    const py::ssize_t width = counts.width;
    return OwnedArray(std::move(counts.counts), {height, width});
}

// The rows --points gives for a render of Count steps, and their memory checked against
// max_memory before any work.
std::uint64_t PointRows(const run::RunOptions& options, const render::RenderRequest& request,
                        std::size_t columns) {
    const std::int64_t count = std::max(request.params.Count, 0);
    const std::int64_t drawn = std::max<std::int64_t>(count - render::TransientSteps, 0);
    const auto rows = static_cast<std::uint64_t>(options.pointsFromTransientEnd ? drawn : count);
    const std::uint64_t bytes = rows * columns * sizeof(double);
    if (bytes > options.maxMemory) {
        const std::string message =
            "max_memory: the points of " + std::to_string(rows) + " steps need " +
            run::ByteCountText(bytes) + ", more than the limit of " +
            run::ByteCountText(options.maxMemory) + "; lower count or raise max_memory";
        PyErr_SetString(PyExc_MemoryError, message.c_str());
        throw py::error_already_set();
    }
    return rows;
}

[[noreturn]] void RaiseRtl(PyObject* type, const rtl::Exception& error) {
    PyErr_SetString(type, error.Message().c_str());
    throw py::error_already_set();
}

}  // namespace

py::array Counts(const py::kwargs& kwargs) {
    const Call call = ReadCall(Purpose::Counts, kwargs);
    render::RenderRequest request = RequestOf(call.options);
    request.density.keepCounts = true;
    render::RenderResult result = RunRender(std::move(request), call.progress);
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
    PointsRows rows(options, PointRows(call.options, request, PointsRows::Columns(options)));
    request.observer = [&rows](const render::StepBatch& batch) { rows.Add(batch); };
    const render::RenderResult result = RunRender(std::move(request), call.progress);
    const auto shape = std::vector<py::ssize_t>{static_cast<py::ssize_t>(rows.Rows()),
                                                static_cast<py::ssize_t>(rows.Columns())};
    py::array points = OwnedArray<double>(rows.Take(), shape);
    if (result.failure) {
        RaiseStepFailure(*result.failure, PartialOr(call.options, points));
    }
    return points;
}

py::object RenderPicture(const py::kwargs& kwargs) {
    const Call call = ReadCall(Purpose::Picture, kwargs);
    render::RenderRequest request = RequestOf(call.options);
    request.density.keepCounts = false;
    Picture picture{RunRender(std::move(request), call.progress), call.options.settings, ""};
    if (!picture.result.failure) {
        return py::cast(std::move(picture));
    }
    const render::RenderFailure failure = *picture.result.failure;
    picture.stopped = run::FailureText(failure);
    RaiseStepFailure(failure, PartialOr(call.options, py::cast(std::move(picture))));
}

py::object Tone(const py::array_t<std::uint32_t, py::array::c_style | py::array::forcecast>& counts,
                const py::kwargs& kwargs) {
    if (counts.ndim() != 2) {
        throw py::value_error("tone: counts must be a 2-dimensional array (height, width)");
    }
    const std::string size =
        std::to_string(counts.shape(1)) + "x" + std::to_string(counts.shape(0));
    const Call call = ReadCall(Purpose::Tone, kwargs, {{"size", size}});
    Picture picture{{}, call.options.settings, ""};
    render::DensityCounts given(picture.settings.size.width, picture.settings.size.height);
    std::copy(counts.data(), counts.data() + counts.size(), given.counts.begin());
    const render::ToneMapping look = run::ToneMappingOf(picture.settings);
    {
        py::gil_scoped_release nogil;
        if (picture.Deep()) {
            picture.result.deepImage = render::ToneMapDeepImage(given, look);
        } else {
            picture.result.image = render::ToneMapImage(std::move(given), look);
        }
    }
    return py::cast(std::move(picture));
}

void Save(const py::object& pictureOrSettings, const std::string& path) {
    if (py::isinstance<Picture>(pictureOrSettings)) {
        SavePicture(pictureOrSettings.cast<const Picture&>(), path);
        return;
    }
    if (!py::isinstance<py::dict>(pictureOrSettings)) {
        throw py::type_error("save: expected a Picture or a dict of settings");
    }
    // The kind is checked before the render, not after it.
    CheckSavePath(path);
    const py::object picture = RenderPicture(pictureOrSettings.cast<py::dict>());
    SavePicture(picture.cast<const Picture&>(), path);
}

py::dict SettingsOf(const std::string& path) {
    std::vector<render::PngText> texts;
    try {
        texts = run::ReadPictureFile(path);
    } catch (const rtl::EFOpenError& error) {
        RaiseRtl(PyExc_OSError, error);
    } catch (const rtl::Exception& error) {
        RaiseRtl(PyExc_ValueError, error);
    }
    run::RenderSettings settings = run::InitialSettings();
    try {
        run::ApplyRecordedSettings(texts, path, settings);
    } catch (const run::SettingError& error) {
        throw py::value_error(error.what());
    }
    return SettingsDict(settings);
}

}  // namespace quivvel
