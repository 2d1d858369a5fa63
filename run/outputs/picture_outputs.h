// Every file of one picture (the picture, its --counts and its --points, or the streamed
// picture with its points) made in temporaries and committed together: all or none.
#pragma once

#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files/byte_sink.h"
#include "files/file_output.h"
#include "render/engine/render.h"
#include "render/png/png_writer.h"
#include "run/outputs/streamed_files.h"
#include "run/settings/run_options.h"

namespace run {

class PictureOutputs {
  public:
    // Makes every temporary before the render, so that a file that cannot be created fails
    // before any work: EFCreateError. `texts` are the settings an SVG records.
    PictureOutputs(const RunOptions& options, const render::RenderRequest& request,
                   const std::vector<render::PngText>& texts,
                   const render::ByteSink& standardOutput);

    // Feeds the streamed files while the render runs.
    render::StepObserver Observer() const { return FeedingObserver(streamed_); }

    // After the render: ends the streamed files and writes the raster picture, recording
    // `texts`, and its counts. Failures are EWriteError or EPngError.
    void Write(const render::RenderResult& result, const std::vector<render::PngText>& texts,
               const volatile std::sig_atomic_t* interrupted);

    // Puts every file in place (see render::CommitTogether), waiting for the reader of a pipe
    // while `keepWaiting` says so.
    void Commit(const std::function<bool()>& keepWaiting);

    // The name of the file whose write or commit failed; empty when none did.
    std::string FailedName() const;

  private:
    const RunOptions& options_;
    std::vector<std::unique_ptr<StreamedFile>> streamed_;
    std::unique_ptr<render::PendingFile> picture_;
    std::unique_ptr<render::PendingFile> counts_;
    std::unique_ptr<render::PendingFile> maxima_;
    std::unique_ptr<render::PendingFile> crossings_;
    const render::PendingFile* writing_ = nullptr;
};

}  // namespace run
