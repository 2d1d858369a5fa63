// A picture's render with its progress shown, and the end of a run that rendered a picture or
// joined its parts: the failure or the empty picture said, then the picture and its files
// written and committed together, or nothing.
#pragma once

#include <memory>
#include <string>

#include "render/engine/render.h"
#include "rtl/exceptions.h"
#include "run/outputs/picture_outputs.h"
#include "run/run_environment.h"
#include "run/settings/run_options.h"

namespace run {

// Renders the request, showing its progress and stopping when the run is interrupted.
render::RenderResult Draw(render::RenderRequest request, const RunEnvironment& env);

// "interrupted; nothing written", and the interrupted status.
int ReportInterruption(const RunEnvironment& env);

// A failure of a file other than the picture says which file it was.
std::string WriteFailureText(const RunOptions& options, const PictureOutputs& outputs,
                             const rtl::Exception& error);

// The picture's files, pending, for the settings `options` record; null when one cannot be
// opened, which is said.
std::unique_ptr<PictureOutputs> OpenPictureOutputs(const RunOptions& options,
                                                   const render::RenderRequest& request,
                                                   const RunEnvironment& env);

// After the render of `request`: an interruption, a failure (written only with
// --keep-partial) or a picture that shows nothing is said, then every file is written and
// committed. The exit status.
int WriteRendered(const RunOptions& options, const render::RenderRequest& request,
                  PictureOutputs& outputs, const render::RenderResult& result,
                  const RunEnvironment& env);

}  // namespace run
