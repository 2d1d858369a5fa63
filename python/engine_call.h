// One render from Python: the request from the call's settings, the engine run with the GIL
// released, Ctrl+C and the progress callback between chunks, a failing step as StepFailure.
#pragma once

#include <pybind11/pybind11.h>

#include "keywords.h"
#include "render/engine/render.h"

namespace quivvel {

// The request quivvel-render would make of these options: a field the command line refuses
// raises ValueError with its message, a pixel scale too large OverflowError.
render::RenderRequest RequestOf(const run::RunOptions& options);

// MemoryError, before any work, when the run's buffers need more than max_memory, weighed as
// the command line weighs them.
void CheckMemory(const run::RunOptions& options, const render::RenderRequest& request);

// ValueError, as the command line refuses them, when the starts of the request's trajectories
// lie where their steps fail. Looked at without the GIL, asking from the start for Ctrl+C and
// the progress callback (done 0) as the render does; an exception from either stops the look
// and is raised.
void CheckStarts(const run::RunOptions& options, const render::RenderRequest& request,
                 const py::object& progress);

// What a call hands back: a picture is warned of (UserWarning) when it shows no drawn step.
enum class Made { Picture, Points };

// Runs the render on the options' threads without the GIL. Ctrl+C before it starts, and
// between chunks (about 15 ms) when it takes the GIL to call the progress callback, stops it;
// an exception from either is raised here.
render::RenderResult RunRender(render::RenderRequest request, const py::object& progress,
                               Made made);

// Adds quivvel.StepFailure to the module.
void DefineStepFailure(py::module_& module);

// Raises StepFailure for the failing step; `partial` is what was made up to it, or None.
[[noreturn]] void RaiseStepFailure(const render::RenderFailure& failure, const py::object& partial);

}  // namespace quivvel
