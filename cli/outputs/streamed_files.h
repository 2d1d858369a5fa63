// The files quivvel-render writes while the render runs, from the steps as they come: the
// points (--points) and the pictures that are made of the path rather than of pixels (SVG,
// OBJ, PLY). Each is written beside its target and moved into place when the run succeeds,
// like the raster pictures.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/settings/run_options.h"
#include "render/byte_sink.h"
#include "render/file_output.h"
#include "render/png_writer.h"
#include "render/render.h"
#include "render/step_batch.h"

namespace cli {

class StreamedFile {
  public:
    virtual ~StreamedFile() = default;
    const std::string& Name() const noexcept { return name_; }
    // Called inside the safe write of the file, before the first step and after the last.
    virtual void Open(const render::ByteSink& sink, const render::PatchAt& patch) = 0;
    virtual void Add(const render::StepBatch& batch) = 0;
    virtual void Finish() = 0;

  protected:
    explicit StreamedFile(std::string name) : name_(std::move(name)) {}

  private:
    std::string name_;
};

// The streamed files the options ask for; `texts` are the settings an SVG records.
std::vector<std::unique_ptr<StreamedFile>> StreamedFilesOf(
    const CliOptions& options, const render::RenderRequest& request,
    const std::vector<render::PngText>& texts);

// Opens every file, runs `body` (which renders with an observer that feeds them), finishes
// them and moves them into place. An exception from `body` leaves every folder as it was.
void WithStreamedFiles(const std::vector<std::unique_ptr<StreamedFile>>& files,
                       const std::function<void()>& body);

// The observer that hands every batch to each file.
render::StepObserver FeedingObserver(const std::vector<std::unique_ptr<StreamedFile>>& files);

}  // namespace cli
