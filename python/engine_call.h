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

// Runs the render on the options' threads without the GIL. Between chunks (about 15 ms) it
// takes the GIL to see Ctrl+C and call the progress callback; an exception from either stops
// the render and is raised here.
render::RenderResult RunRender(render::RenderRequest request, const py::object& progress);

// Adds quivvel.StepFailure to the module.
void DefineStepFailure(py::module_& module);

// Raises StepFailure for the failing step; `partial` is what was made up to it, or None.
[[noreturn]] void RaiseStepFailure(const render::RenderFailure& failure, const py::object& partial);

}  // namespace quivvel
