#include "engine_call.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "messages.h"
#include "rtl/exceptions.h"
#include "run/empty_picture.h"
#include "run/memory_budget.h"
#include "run/run.h"
#include "run/settings/field_reading.h"
#include "run/settings/settings.h"
#include "run/trajectory_starts.h"

namespace quivvel {

namespace {

// Set once by DefineStepFailure; the module lives as long as the interpreter.
PyObject* stepFailure = nullptr;

// The texts the settings were given as, which a message may quote.
std::vector<std::string> SettingTexts(const run::RenderSettings& settings) {
    std::vector<std::string> texts;
    for (const std::string_view name : run::SettingNames()) {
        texts.push_back(run::SettingText(settings, name));
    }
    return texts;
}

// Between pieces of work without the GIL: takes it to see Ctrl+C and to call the progress
// callback. An exception from either stops the work and is kept, to be raised once the GIL is
// held again.
class PythonWatcher {
  public:
    explicit PythonWatcher(const py::object& progress) : progress_(progress) {}

    bool operator()(std::int64_t done, std::int64_t total) {
        py::gil_scoped_acquire gil;
        try {
            if (PyErr_CheckSignals() != 0) {
                throw py::error_already_set();
            }
            if (progress_ && !progress_.is_none()) {
                progress_(done, total);
            }
        } catch (py::error_already_set& error) {
            raised_.emplace(std::move(error));
            return false;
        }
        return true;
    }

    void RaiseIfStopped() {
        if (raised_) {
            throw std::move(*raised_);
        }
    }

  private:
    const py::object& progress_;
    std::optional<py::error_already_set> raised_;
};

// As often as the engine asks its watcher while trajectories count on threads.
constexpr auto kWatchInterval = std::chrono::milliseconds(20);

}  // namespace

render::RenderRequest RequestOf(const run::RunOptions& options) {
    render::RenderRequest request;
    try {
        request = run::ReadSettings(options.settings);
    } catch (const run::SettingError& error) {
        Raise(PyExc_ValueError, ClippedMessage(error.what(), SettingTexts(options.settings)));
    } catch (const rtl::EOverflow& overflow) {
        Raise(PyExc_OverflowError,
              ClippedMessage(overflow.Message(), SettingTexts(options.settings)));
    }
    request.threads = run::ThreadsOf(options);
    return request;
}

void CheckMemory(const run::RunOptions& options, const render::RenderRequest& request) {
    if (const std::string problem = run::MemoryProblem(options, request); !problem.empty()) {
        Raise(PyExc_MemoryError, ClippedMessage(problem, SettingTexts(options.settings)));
    }
}

void CheckStarts(const run::RunOptions& options, const render::RenderRequest& request,
                 const py::object& progress) {
    PythonWatcher watcher(progress);
    const std::int64_t total = std::max(request.params.Count, 0);
    // Asked at once, then as often as the engine's watcher is: the starts come thousands a
    // second.
    auto asked = std::chrono::steady_clock::now() - kWatchInterval;
    std::string problem;
    {
        py::gil_scoped_release nogil;
        problem = run::StartsProblem(request, [&] {
            const auto now = std::chrono::steady_clock::now();
            if (now - asked < kWatchInterval) {
                return true;
            }
            asked = now;
            return watcher(0, total);
        });
    }
    watcher.RaiseIfStopped();
    if (!problem.empty()) {
        Raise(PyExc_ValueError, ClippedMessage(problem, SettingTexts(options.settings)));
    }
}

render::RenderResult RunRender(render::RenderRequest request, const py::object& progress,
                               Made made) {
    // A Ctrl+C while the call read its keywords and made its buffers stops it here, before
    // the engine sets anything up.
    if (PyErr_CheckSignals() != 0) {
        throw py::error_already_set();
    }
    PythonWatcher watcher(progress);
    request.watcher = std::ref(watcher);
    render::RenderResult result;
    {
        py::gil_scoped_release nogil;
        result = render::Render(request);
    }
    watcher.RaiseIfStopped();
    if (made == Made::Picture) {
        if (const std::optional<std::string> empty = run::EmptyPictureText(result, request)) {
            if (PyErr_WarnEx(PyExc_UserWarning, empty->c_str(), 1) != 0) {
                throw py::error_already_set();  // warnings turned into errors
            }
        }
    }
    return result;
}

void DefineStepFailure(py::module_& module) {
    stepFailure = PyErr_NewExceptionWithDoc(
        "quivvel.StepFailure",
        "A step of the integration failed (overflow or an invalid operation).\n\n"
        "str() is quivvel-render's message, such as 'step 1234: Floating point overflow'.\n"
        "Attributes: step (the failing step), trajectory (of several, the lowest-numbered\n"
        "that failed, from 1; 0 for one), text (the failure alone), partial (what was made\n"
        "up to the failing step when keep_partial=True, else None).",
        PyExc_RuntimeError, nullptr);
    if (stepFailure == nullptr) {
        throw py::error_already_set();
    }
    module.add_object("StepFailure", py::handle(stepFailure));
}

void RaiseStepFailure(const render::RenderFailure& failure, const py::object& partial) {
    py::object error = py::reinterpret_borrow<py::object>(stepFailure)(run::FailureText(failure));
    error.attr("step") = failure.step;
    error.attr("trajectory") = failure.trajectory;
    error.attr("text") = failure.message;
    error.attr("partial") = partial;
    PyErr_SetObject(stepFailure, error.ptr());
    throw py::error_already_set();
}

}  // namespace quivvel
