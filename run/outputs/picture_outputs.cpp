/*
 * Takes a single picture's outputs from pending files to their final names. The constructor makes
 * a pending file for each output asked for and begins the streamed ones, Write fills or ends them
 * once the render has its result, and Commit then hands them all over together. writing_ marks the
 * file in hand during Write, which is how FailedName can tell which one an exception came from.
 */
#include "run/outputs/picture_outputs.h"

#include "run/outputs/output.h"

namespace run {

PictureOutputs::PictureOutputs(const RunOptions& options, const render::RenderRequest& request,
                               const std::vector<render::PngText>& texts,
                               const render::ByteSink& standardOutput)
    : options_(options), streamed_(StreamedFilesOf(options, request, texts)) {
    // Dereferenced unchecked, so options.output must already be a name that OutputKindOf accepts.
    // A streamed kind leaves picture_ null, and the later steps skip it.
    const OutputKind kind = *OutputKindOf(options.output);
    if (kind == OutputKind::StandardOutput) {
        picture_ = std::make_unique<render::PendingFile>(options.output, standardOutput);
    } else if (!IsStreamed(kind)) {
        picture_ = std::make_unique<render::PendingFile>(options.output);
    }
    if (!options.countsFile.empty()) {
        counts_ = std::make_unique<render::PendingFile>(options.countsFile);
    }
    if (!options.maximaFile.empty()) {
        maxima_ = std::make_unique<render::PendingFile>(options.maximaFile);
    }
    if (!options.crossingsFile.empty()) {
        crossings_ = std::make_unique<render::PendingFile>(options.crossingsFile);
    }
    // Begun last, so that an exception while making one of the files above comes before any
    // streamed file has been started.
    for (const std::unique_ptr<StreamedFile>& file : streamed_) {
        file->Begin();
    }
}

void PictureOutputs::Write(const render::RenderResult& result,
                           const std::vector<render::PngText>& texts,
                           const volatile std::sig_atomic_t* interrupted) {
    for (const std::unique_ptr<StreamedFile>& file : streamed_) {
        // Set before the call that may throw. On an exception it keeps pointing at this file, and
        // only a Write that gets to its end clears it.
        writing_ = &file->Pending();
        file->End();
    }
    if (picture_) {
        writing_ = picture_.get();
        WriteImage(*picture_, *OutputKindOf(options_.output), result, options_.settings.depth == 16,
                   texts, interrupted);
    }
    if (counts_) {
        writing_ = counts_.get();
        WriteCounts(*counts_, result.counts, interrupted);
    }
    if (maxima_) {
        writing_ = maxima_.get();
        WriteEvents(*maxima_, result.events, true, interrupted);
    }
    if (crossings_) {
        writing_ = crossings_.get();
        WriteEvents(*crossings_, result.events, false, interrupted);
    }
    writing_ = nullptr;
}

void PictureOutputs::Commit(const std::function<bool()>& keepWaiting) {
    std::vector<render::PendingFile*> files;
    for (const std::unique_ptr<StreamedFile>& file : streamed_) {
        files.push_back(&file->Pending());
    }
    // Outputs that were not asked for are null and are left out of the list.
    for (render::PendingFile* file :
         {picture_.get(), counts_.get(), maxima_.get(), crossings_.get()}) {
        if (file != nullptr) {
            files.push_back(file);
        }
    }
    render::CommitTogether(files, keepWaiting);
}

std::string PictureOutputs::FailedName() const {
    if (writing_ != nullptr) {
        return writing_->Name();
    }
    // With no write in hand, as when a streamed file failed during the render or a commit went
    // wrong, the files are asked in turn and the first failed one is named. The result is empty
    // when none failed.
    for (const std::unique_ptr<StreamedFile>& file : streamed_) {
        if (file->Pending().Failed()) {
            return file->Name();
        }
    }
    for (const render::PendingFile* file :
         {picture_.get(), counts_.get(), maxima_.get(), crossings_.get()}) {
        if (file != nullptr && file->Failed()) {
            return file->Name();
        }
    }
    return {};
}

}  // namespace run
