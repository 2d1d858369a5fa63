/*
 * Turns raw RGB frames into a video by piping them to an ffmpeg child process. A VideoWriter
 * creates a hidden temporary file beside the target, starts ffmpeg on it and passes frames on
 * through Add; Finish then waits for ffmpeg to exit and renames the result onto the target, so a
 * half-written video does not appear under the target's name. Unless Finish has succeeded, the
 * destructor kills ffmpeg and removes the temporary file. One table links file extensions, formats
 * and ffmpeg's muxer names.
 */
#include "cli/outputs/video.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "cli/settings/look_text.h"

namespace cli {

namespace {

constexpr int kTemporaryNameAttempts = 100;

struct VideoKind {
    std::string_view extension;
    VideoFormat format;
    std::string_view muxer;
};

constexpr VideoKind kVideoKinds[] = {{".mp4", VideoFormat::Mp4, "mp4"},
                                     {".webm", VideoFormat::WebM, "webm"},
                                     {".gif", VideoFormat::Gif, "gif"}};

// A format without a row in the table falls back to the first one, mp4, so a new VideoFormat needs
// a row here as well as a case in FfmpegArguments.
const VideoKind& KindOf(VideoFormat format) {
    for (const VideoKind& kind : kVideoKinds) {
        if (kind.format == format) {
            return kind;
        }
    }
    return kVideoKinds[0];
}

// "a.mp4" gives ".", "/a.mp4" gives "/" and "out/a.mp4" gives "out".
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A hidden name beside the target that no other file has; O_EXCL makes it ours.
std::string CreateTemporaryBeside(const std::string& target, std::string_view extension) {
    // Shared by all calls in the process, so two calls in the same nanosecond still start from
    // different values.
    static std::atomic<std::uint64_t> counter{0};
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const std::string folder = FolderOf(target);
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        std::uint64_t value = static_cast<std::uint64_t>(now.tv_nsec) ^
                              (static_cast<std::uint64_t>(getpid()) << 32) ^
                              (counter.fetch_add(1) * 0x9E3779B97F4A7C15u);
        // The root folder is dropped from the prefix because the "/" that follows already stands
        // for it; otherwise the name would start with "//".
        std::string name = (folder == "/" ? "" : folder) + "/.quivvel-";
        // Six base-62 digits, lowest first, give about 56.8 billion names. Different values can
        // still share these digits, so O_EXCL decides whether a name is free.
        for (int i = 0; i < 6; ++i) {
            name += kLetters[value % 62];
            value /= 62;
        }
        name += extension;
        // The file later becomes the target by renaming, so it is created with 0666 less the
        // umask, as an ordinary new file would be. The descriptor is closed at once because ffmpeg
        // opens the file by name.
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            return name;
        }
        // Another name helps only against a collision; a missing folder or a denied permission
        // would fail the same way on each attempt.
        if (errno != EEXIST) {
            break;
        }
    }
    throw VideoError("Cannot create file " + target);
}

}  // namespace

std::optional<VideoFormat> VideoFormatOf(std::string_view name) {
    for (const VideoKind& kind : kVideoKinds) {
        if (HasExtension(name, kind.extension)) {
            return kind.format;
        }
    }
    return std::nullopt;
}

std::vector<std::string> FfmpegArguments(VideoFormat format, ImageSize size, double framesPerSecond,
                                         const std::string& file) {
    // Raw video has no header, so pixel format, size and rate must be stated, and they must stand
    // before "-i" to apply to the input. Options added after it describe the output.
    std::vector<std::string> args{
        "ffmpeg",   "-hide_banner", "-loglevel", "error",        "-f", "rawvideo",
        "-pix_fmt", "rgb24",        "-s",        SizeText(size), "-r", DecimalText(framesPerSecond),
        "-i",       "pipe:0"};
    switch (format) {
        case VideoFormat::Mp4:
            // yuv420p is what players expect of H.264; faststart puts the index first for
            // playing while downloading.
            args.insert(args.end(), {"-c:v", "libx264", "-preset", "medium", "-crf", "18",
                                     "-pix_fmt", "yuv420p", "-movflags", "+faststart"});
            break;
        case VideoFormat::WebM:
            args.insert(args.end(),
                        {"-c:v", "libvpx-vp9", "-crf", "30", "-b:v", "0", "-deadline", "good",
                         "-cpu-used", "4", "-row-mt", "1", "-pix_fmt", "yuv420p"});
            break;
        case VideoFormat::Gif:
            // One palette for the whole animation, so colours do not flicker between frames.
            args.insert(args.end(), {"-filter_complex",
                                     "split[frames][copy];[copy]palettegen[palette];"
                                     "[frames][palette]paletteuse",
                                     "-loop", "0"});
            break;
    }
    // "file:" keeps a name with a colon from being read as another protocol.
    args.insert(args.end(), {"-f", std::string(KindOf(format).muxer), "-y", "file:" + file});
    return args;
}

std::vector<std::uint8_t> Rgb24Of(const gfx::Bitmap& image) {
    std::vector<std::uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(image.Width()) * static_cast<std::size_t>(image.Height()) *
                3);
    for (std::int32_t y = 0; y < image.Height(); ++y) {
        const gfx::PixelWord* row = image.Row(y);
        for (std::int32_t x = 0; x < image.Width(); ++x) {
            const gfx::PixelWord pixel = row[x];
            // Red sits in bits 16 to 23, green in 8 to 15 and blue in the lowest eight; the casts
            // drop the rest. 0xFF8040 becomes the bytes FF, 80, 40, the order rgb24 expects.
            rgb.push_back(static_cast<std::uint8_t>(pixel >> 16));
            rgb.push_back(static_cast<std::uint8_t>(pixel >> 8));
            rgb.push_back(static_cast<std::uint8_t>(pixel));
        }
    }
    return rgb;
}

VideoWriter::VideoWriter(const std::string& ffmpeg, const std::string& target, VideoFormat format,
                         ImageSize size, double framesPerSecond)
    : target_(target), temporary_(CreateTemporaryBeside(target, KindOf(format).extension)) {
    try {
        ffmpeg_ = std::make_unique<PipedProcess>(
            ffmpeg, FfmpegArguments(format, size, framesPerSecond, temporary_));
    } catch (const ProcessError& error) {
        // A constructor that throws gets no destructor call, so the temporary file has to be
        // removed here.
        std::remove(temporary_.c_str());
        throw VideoError(error.what());
    }
}

VideoWriter::~VideoWriter() {
    // This branch is also taken after Finish or Add has thrown, so Kill must cope with a process
    // that has already ended.
    if (!finished_) {
        ffmpeg_->Kill();
        std::remove(temporary_.c_str());
    }
}

bool VideoWriter::Add(const std::vector<std::uint8_t>& rgb, const KeepWaiting& keepWaiting) {
    switch (ffmpeg_->Write(rgb.data(), rgb.size(), keepWaiting)) {
        case PipedProcess::Sent::All:
            return true;
        case PipedProcess::Sent::Stopped:
            return false;
        case PipedProcess::Sent::InputClosed:
            break;
    }
    // ffmpeg has stopped reading, so its exit status is fetched for the error message. Even status
    // 0 ends in an exception here, because the frame was not taken whole.
    const std::optional<int> status = ffmpeg_->Finish(keepWaiting);
    if (!status) {
        return false;
    }
    ThrowEnded(*status);
}

bool VideoWriter::Finish(const KeepWaiting& keepWaiting) {
    const std::optional<int> status = ffmpeg_->Finish(keepWaiting);
    if (!status) {
        return false;
    }
    // Death by a signal counts as failure just as a nonzero exit status does, and the target is
    // left untouched.
    if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
        ThrowEnded(*status);
    }
    // Both names are in the same folder, so the rename replaces an older target in one step.
    // finished_ is set only afterwards, which leaves the temporary file to the destructor if the
    // rename fails.
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        throw VideoError("Cannot create file " + target_);
    }
    finished_ = true;
    return true;
}

void VideoWriter::ThrowEnded(int waitStatus) {
    throw VideoError("ffmpeg failed (" + EndText(waitStatus) + "); " + target_ +
                     " was not written");
}

}  // namespace cli
