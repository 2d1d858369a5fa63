/*
 * Turns the run options into the files that are fed step by step, and drives each one through the
 * same life. Begin makes the temporary and opens the format's writer on it, Add passes on each
 * batch, and End lets the writer finish before the temporary is sealed. The concrete classes
 * differ in the writer they hold and in whether a header is patched at the end. FeedingObserver
 * joins them to the render by calling Add on each file for every batch.
 */
#include "run/outputs/streamed_files.h"

#include <optional>

#include "render/exports/mesh_writer.h"
#include "render/exports/points_writer.h"
#include "render/pictures/svg_writer.h"
#include "rtl/exceptions.h"
#include "run/outputs/output.h"
#include "run/settings/value_text.h"

namespace run {

namespace {

// A header rewritten at the start of the file once the rows are known.
void StoreHeader(const render::PatchAt& patch, const std::optional<std::string>& header) {
    // No header means that the one already written still holds, and the file is left untouched. A
    // patch that reports failure becomes an exception, since the file would otherwise keep a
    // header that does not match its rows.
    if (header && !patch(0, header->data(), header->size())) {
        throw rtl::EWriteError(std::string(rtl::kStreamWriteError));
    }
}

render::PointsOptions PointsOptionsOf(const RunOptions& options) {
    render::PointsOptions points;
    points.rows = options.pointsFromTransientEnd ? render::RowChoice::DrawnSteps
                                                 : render::RowChoice::AllSteps;
    points.withPixels = options.pointsWithPixels;
    return points;
}

// The rows a render of `count` steps gives, so that a complete file needs no second header.
std::uint64_t AnnouncedRows(const render::RenderRequest& request, render::RowChoice rows) {
    // A negative Count is treated as 0. The subtraction is done in 64 bits and held at 0, so a run
    // no longer than the transient announces no drawn rows instead of wrapping round to a huge
    // unsigned number.
    const std::int64_t count = std::max(request.params.Count, 0);
    const std::int64_t drawn = std::max<std::int64_t>(count - render::TransientSteps, 0);
    return static_cast<std::uint64_t>(rows == render::RowChoice::DrawnSteps ? drawn : count);
}

// The writer needs the sink, which exists only once the temporary does, so it is held in an
// optional that Open fills. Add and Finish use it unchecked and must come after Open. The patch is
// ignored because nothing at the start of this file is rewritten.
class CsvPointsFile final : public StreamedFile {
  public:
    CsvPointsFile(std::string name, render::PointsOptions options)
        : StreamedFile(std::move(name)), options_(options) {}
    void Open(const render::ByteSink& sink, const render::PatchAt&) override {
        writer_.emplace(options_, sink);
    }
    void Add(const render::StepBatch& batch) override { writer_->Add(batch); }
    void Finish() override { writer_->Finish(); }

  private:
    render::PointsOptions options_;
    std::optional<render::CsvPointsWriter> writer_;
};

class NpyPointsFile final : public StreamedFile {
  public:
    NpyPointsFile(std::string name, render::PointsOptions options, std::uint64_t rows)
        : StreamedFile(std::move(name)), options_(options), rows_(rows) {}
    void Open(const render::ByteSink& sink, const render::PatchAt& patch) override {
        // Kept for Finish, which may have to rewrite the header long after Open has returned.
        patch_ = patch;
        writer_.emplace(options_, sink, rows_);
    }
    void Add(const render::StepBatch& batch) override { writer_->Add(batch); }
    void Finish() override { StoreHeader(patch_, writer_->Finish()); }

  private:
    render::PointsOptions options_;
    std::uint64_t rows_;
    render::PatchAt patch_;
    std::optional<render::NpyPointsWriter> writer_;
};

// Serves both mesh formats, with the same announced rows and closing header step as NpyPointsFile.
class MeshFile final : public StreamedFile {
  public:
    MeshFile(std::string name, render::MeshFormat format, render::MeshOptions options,
             std::uint64_t rows)
        : StreamedFile(std::move(name)), format_(format), options_(options), rows_(rows) {}
    void Open(const render::ByteSink& sink, const render::PatchAt& patch) override {
        patch_ = patch;
        writer_.emplace(format_, options_, sink, rows_);
    }
    void Add(const render::StepBatch& batch) override { writer_->Add(batch); }
    void Finish() override { StoreHeader(patch_, writer_->Finish()); }

  private:
    render::MeshFormat format_;
    render::MeshOptions options_;
    std::uint64_t rows_;
    render::PatchAt patch_;
    std::optional<render::MeshWriter> writer_;
};

class SvgFile final : public StreamedFile {
  public:
    SvgFile(std::string name, render::SvgPicture picture, std::vector<render::PngText> texts)
        : StreamedFile(std::move(name)), picture_(picture), texts_(std::move(texts)) {}
    void Open(const render::ByteSink& sink, const render::PatchAt&) override {
        writer_.emplace(picture_, texts_, sink);
    }
    void Add(const render::StepBatch& batch) override { writer_->Add(batch); }
    void Finish() override { writer_->Finish(); }

  private:
    render::SvgPicture picture_;
    // An own copy, so the file does not depend on the caller's list between its making and Open.
    std::vector<render::PngText> texts_;
    std::optional<render::SvgWriter> writer_;
};

}  // namespace

// Gives the points file first, then the picture if it is a streamed kind. A raster picture adds
// nothing here, so without a points file the list is empty. The files have no temporaries until
// Begin is called on them.
std::vector<std::unique_ptr<StreamedFile>> StreamedFilesOf(
    const RunOptions& options, const render::RenderRequest& request,
    const std::vector<render::PngText>& texts) {
    std::vector<std::unique_ptr<StreamedFile>> files;
    const render::PointsOptions points = PointsOptionsOf(options);
    if (!options.pointsFile.empty()) {
        if (HasExtension(options.pointsFile, ".csv")) {
            files.push_back(std::make_unique<CsvPointsFile>(options.pointsFile, points));
        } else {
            // Any extension other than .csv gives an NPY file.
            files.push_back(std::make_unique<NpyPointsFile>(options.pointsFile, points,
                                                            AnnouncedRows(request, points.rows)));
        }
    }
    const std::optional<OutputKind> kind = OutputKindOf(options.output);
    if (kind == OutputKind::Svg) {
        files.push_back(
            std::make_unique<SvgFile>(options.output, render::SvgPictureOf(request), texts));
    } else if (kind == OutputKind::Obj || kind == OutputKind::Ply) {
        // The mesh takes the same choice of rows as the points, so pointsFromTransientEnd decides
        // for both.
        const render::MeshOptions mesh{points.rows, options.every};
        files.push_back(std::make_unique<MeshFile>(
            options.output,
            kind == OutputKind::Obj ? render::MeshFormat::Obj : render::MeshFormat::Ply, mesh,
            AnnouncedRows(request, points.rows)));
    }
    return files;
}

void StreamedFile::Begin() {
    // The temporary has to exist first, because Open is handed its sink and its patch function.
    pending_ = std::make_unique<render::PendingFile>(name_);
    Open(pending_->Sink(), pending_->Patch());
}

void StreamedFile::End() {
    // Finish may still write rows or patch the header, so sealing comes last.
    Finish();
    pending_->Seal();
}

render::StepObserver FeedingObserver(const std::vector<std::unique_ptr<StreamedFile>>& files) {
    if (files.empty()) {
        // An empty observer rather than one that loops over nothing.
        return {};
    }
    // The list is captured by reference: it must outlive the observer and stay where it is. An
    // exception from one file's Add leaves the files after it without that batch.
    return [&files](const render::StepBatch& batch) {
        for (const std::unique_ptr<StreamedFile>& file : files) {
            file->Add(batch);
        }
    };
}

}  // namespace run
