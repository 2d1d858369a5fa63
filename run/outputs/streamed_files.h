// The files quivvel-render writes while the render runs, from the steps as they come: the
// points (--points) and the pictures that are made of the path rather than of pixels (SVG,
// OBJ, PLY). Each is written into a temporary and committed with the run's other files.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files/byte_sink.h"
#include "files/file_output.h"
#include "render/engine/render.h"
#include "render/engine/step_batch.h"
#include "render/png/png_writer.h"
#include "run/settings/run_options.h"

namespace run {

class StreamedFile {
  public:
    virtual ~StreamedFile() = default;
    const std::string& Name() const noexcept { return name_; }
    // Makes the file's temporary and starts the file in it; EFCreateError when it cannot be.
    void Begin();
    // Ends the file in its temporary, which then waits to be committed.
    void End();
    render::PendingFile& Pending() noexcept { return *pending_; }
    virtual void Add(const render::StepBatch& batch) = 0;

  protected:
    explicit StreamedFile(std::string name) : name_(std::move(name)) {}
    // Before the first step and after the last.
    virtual void Open(const render::ByteSink& sink, const render::PatchAt& patch) = 0;
    virtual void Finish() = 0;

  private:
    std::string name_;
    std::unique_ptr<render::PendingFile> pending_;
};

// The streamed files the options ask for; `texts` are the settings an SVG records.
std::vector<std::unique_ptr<StreamedFile>> StreamedFilesOf(
    const RunOptions& options, const render::RenderRequest& request,
    const std::vector<render::PngText>& texts);

// The observer that hands every batch to each file.
render::StepObserver FeedingObserver(const std::vector<std::unique_ptr<StreamedFile>>& files);

}  // namespace run
